/*
 * Runs a launcher sequence so that any exception ends in a shown error box and
 * ExitCode::ErrorShown rather than escaping. When a recorder is given, the box text is passed to
 * it before the box is shown.
 */
#include "Guard.h"

#include "Application.h"
#include "Exception.h"

#include <exception>

namespace {

void Report(const AnsiString& message, const std::function<void(const AnsiString&)>& recordError) {
    if (recordError) {
        try {
            recordError(ExceptionBoxText(message));
        } catch (...) {
            // The record is a courtesy: the box and the exit code do not depend on it.
        }
    }
    Application().ShowException(message);
}

} // namespace

ExitCode RunGuarded(const std::function<ExitCode()>& sequence,
                    const std::function<void(const AnsiString& boxText)>& recordError) {
    try {
        // Initialize sits inside the try, so a failure there is reported like any failure of the
        // sequence.
        Application().Initialize();
        return sequence();
    } catch (const Exception& error) {
        Report(error.Message(), recordError);
    } catch (const std::exception& error) {
        Report(error.what(), recordError);
    } catch (...) {
        Report("Unexpected error", recordError);
    }
    // Reached only after one of the handlers above has reported the error.
    return ExitCode::ErrorShown;
}
