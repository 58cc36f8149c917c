#include "PelvaronDawApplication.h"

START_JUCE_APPLICATION (PelvaronDawApplication)
