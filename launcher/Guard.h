#pragma once

#include "AnsiString.h"
#include "ExitCode.h"

#include <functional>

// Runs sequence and gives its exit code. Whatever it throws is shown in the application's error
// box (where a box can be seen) and ends as ExitCode::ErrorShown, so that no run ends in a crash;
// recordError, when given, gets the box's text first, whether it is shown or not.
ExitCode RunGuarded(const std::function<ExitCode()>& sequence,
                    const std::function<void(const AnsiString& boxText)>& recordError = {});
