#pragma once

// Plain HTTP/1.1 over a loopback connection for the MCP benchmarks: one request, its whole
// answer (until the server closes, or five silent seconds).
#include <juce_core/juce_core.h>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <memory>
#include <string>

namespace mcpbench
{
    inline std::string roundTrip (int port, const std::string& request)
    {
        juce::StreamingSocket s;
        if (! s.connect ("127.0.0.1", port, 2000))
            return {};
        s.write (request.data(), (int) request.size());
        std::string out;
        char buffer[16384];
        for (;;)
        {
            pollfd p { s.getRawSocketHandle(), POLLIN, 0 };
            if (::poll (&p, 1, 5000) <= 0)
                break;
            auto got = ::recv (s.getRawSocketHandle(), buffer, sizeof (buffer), 0);
            if (got <= 0)
                break;
            out.append (buffer, (size_t) got);
        }
        return out;
    }

    inline std::string post (const std::string& target, const std::string& body, const std::string& headers)
    {
        return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "Content-Length: "
               + std::to_string (body.size()) + "\r\n\r\n" + body;
    }

    /** What one turn of a slow client's connection did: whether it opened the connection
        (again), and whether the connection stands now. */
    struct Kept
    {
        bool opened = false, stands = false;
    };

    /** One turn of a slow client's connection: once the server has answered or closed it, it
        is dropped (the first of what the server said goes into `said`, when given) and opened
        again, with `head` written when there is one. */
    inline Kept keepConnection (std::unique_ptr<juce::StreamingSocket>& s, int port, const std::string& head,
                                std::string* said = nullptr)
    {
        if (s != nullptr)
        {
            pollfd p { s->getRawSocketHandle(), POLLIN, 0 };
            char buffer[4096];

            if (::poll (&p, 1, 0) > 0)
            {
                const auto got = ::recv (s->getRawSocketHandle(), buffer, sizeof (buffer), 0);
                if (said != nullptr)
                    said->assign (buffer, (size_t) std::max<ssize_t> (got, 0));
                s.reset();
            }
        }

        if (s != nullptr)
            return { false, true };

        s = std::make_unique<juce::StreamingSocket>();

        if (! s->connect ("127.0.0.1", port, 1000))
        {
            s.reset();
            return { true, false };
        }

        if (! head.empty())
            s->write (head.data(), (int) head.size());

        return { true, true };
    }

    inline std::string bodyOf (const std::string& raw)
    {
        auto at = raw.find ("\r\n\r\n");
        return at == std::string::npos ? std::string() : raw.substr (at + 4);
    }
}
