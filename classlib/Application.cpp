/*
 * Backs the single application object: a hidden window, registered under its own class and made
 * only when Handle is first called, whose caption is the title every box uses. Title reads that
 * caption back, or derives the title from the executable's path when no window can be had.
 * ShowException builds its text with ExceptionBoxText and shows it owned by that window, unless
 * BoxesCanBeSeen says no box can be answered. SetInitProc and Initialize share the hook through a
 * file-level pointer.
 */
#include "Application.h"

#include "Exception.h"
#include "ModuleFileName.h"
#include "WindowStation.h"

#include <vector>

namespace {

constexpr char applicationWindowClass[] = "TApplicationWindow";
TApplication::InitProc initProc = nullptr;

void RegisterApplicationWindowClass() {
    WNDCLASSA windowClass{};
    // The window only carries a caption and owns boxes, so the default procedure is all it needs.
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = applicationWindowClass;
    // A second registration fails with ERROR_CLASS_ALREADY_EXISTS, which is fine.
    RegisterClassA(&windowClass);
}

HWND CreateApplicationWindow(const AnsiString& title) {
    RegisterApplicationWindowClass();
    // Never shown: it owns the application's boxes and carries the title.
    return CreateWindowExA(0, applicationWindowClass, title.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0,
                           0, 0, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

} // namespace

AnsiString DefaultTitleFromPath(const AnsiString& exePath) {
    // OemToCharA writes one character for each it reads, so the path's length plus its terminating
    // zero is room enough.
    std::vector<char> converted(static_cast<size_t>(exePath.Length()) + 1);
    OemToCharA(exePath.c_str(), converted.data());
    AnsiString title(converted.data());
    // Keeps what follows the last backslash, then cuts at the first dot: "C:\GAMES\SETUP.EXE"
    // gives "SETUP.EXE", then "SETUP", then "Setup".
    title = title.SubString(title.LastDelimiter("\\") + 1, title.Length());
    const int dot = title.Pos(".");
    if (dot > 0) {
        title = title.SubString(1, dot - 1);
    }
    if (title.Length() > 1) {
        std::string text = title.str();
        // Lower-cases from the second character up to the terminating zero; a one-letter title has
        // nothing after its first character and is left alone.
        CharLowerA(&text[1]);
        title = AnsiString(std::move(text));
    }
    return title;
}

AnsiString ExceptionBoxText(const AnsiString& message) {
    // Compared as an unsigned byte, so letters, digits and bytes above 127 get the period: "Disk
    // full" becomes "Disk full.", while "Done." and "(none)" stay as they are.
    if (!message.IsEmpty() && static_cast<unsigned char>(message[message.Length()]) > '.') {
        return message + ".";
    }
    return message;
}

TApplication::TApplication() = default;

HWND TApplication::Handle() const {
    if (!window_.valid()) {
        // window_ is mutable so that this const accessor can make the window on first use.
        window_ = UniqueWindow(CreateApplicationWindow(DefaultTitleFromPath(ModuleFileName())));
    }
    return window_.get();
}

void TApplication::Initialize() {
    if (initProc) {
        initProc();
    }
}

void TApplication::SetInitProc(InitProc proc) {
    initProc = proc;
}

AnsiString TApplication::ExeName() const {
    return ModuleFileName();
}

AnsiString TApplication::Title() const {
    if (const HWND window = Handle()) {
        std::vector<char> buffer(256); // the title is read back at most 255 characters long
        const int length = GetWindowTextA(window, buffer.data(), static_cast<int>(buffer.size()));
        return AnsiString(buffer.data(), length);
    }
    // Cut to 255 characters, as many as the read-back above could return.
    return DefaultTitleFromPath(ModuleFileName()).SubString(1, 255);
}

void TApplication::ShowException(const AnsiString& message) const noexcept {
    // Nobody could press OK: the run would never end.
    if (!BoxesCanBeSeen()) {
        return;
    }
    try {
        // Handle may make the window here, so the box always has the application window as owner
        // when one can be made.
        MessageBoxA(Handle(), ExceptionBoxText(message).c_str(), Title().c_str(), MB_OK | MB_ICONHAND);
    } catch (const Exception&) {
        // No memory left for the period or the title: the bare message still reaches the user.
        MessageBoxA(window_.get(), message.c_str(), nullptr, MB_OK | MB_ICONHAND);
    }
}

TApplication& Application() {
    // A function-local static: made on the first call and kept until the program ends.
    static TApplication application;
    return application;
}
