#pragma once

// The transport fixture's session window shown in the application's main window, with the
// application's commands registered, as a user meets it.
#include "tests/app/AppTransportWindowFixture.h"
#include "daw/app/PelvaronDawApplication.h"

class AppShownWindowFixture : public AppTransportWindowFixture
{
protected:
    std::unique_ptr<PelvaronDawApplication> app;

    void SetUp() override
    {
        AppTransportWindowFixture::SetUp();
        app = std::make_unique<PelvaronDawApplication>();
        app->registerApplicationCommands();
        app->showWindow (w.get());
        ASSERT_NE (w->getPeer(), nullptr);
    }

    void TearDown() override
    {
        if (app->getCommandManager() != nullptr)
            w->removeKeyListener (app->getCommandManager()->getKeyMappings());

        app.reset();
        AppTransportWindowFixture::TearDown();
    }
};
