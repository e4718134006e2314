#pragma once

#include "LogFile.h"

#include <memory>
#include <string>
#include <windows.h>

// One line of the log: the local date and time, a blank, the text (UTF-8), CR LF.
std::string LogLine(const SYSTEMTIME& localTime, const std::string& text);

// The launcher's record of one run, appended line by line as the run goes, so that a run that
// dies leaves what it did. A run whose log cannot be written runs the same, without the record.
class RunLog {
  public:
    // A log that records nothing.
    RunLog() = default;
    explicit RunLog(const LogPlace& place);

    // The log of this system: %SystemRoot%\Logs\Software\CorvaneLauncher.log, turned over above
    // 1 MiB.
    static RunLog OfThisSystem();

    bool IsOpen() const { return file_ && file_->IsOpen(); }
    void Write(const std::string& text) const;

  private:
    std::unique_ptr<LogFile> file_;
};
