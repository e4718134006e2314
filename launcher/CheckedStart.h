#pragma once

#include "Handles.h"

#include <optional>
#include <string>
#include <windows.h>

// A checked program file is the one that runs. The hold on the file keeps it from changing, but
// not the path to it from leading elsewhere: a junction on the way (a folder a standard user may
// write) can be pointed at another folder between the check and the start. So the program is
// started by the path of the held file itself, and the new process is let run only once its image
// is known to be that file.

// Which file a handle has open: the serial number of the volume that holds it and the file's index
// on that volume.
struct FileIdentity {
    DWORD volume = 0;
    unsigned long long index = 0;

    bool operator==(const FileIdentity& other) const {
        return volume == other.volume && index == other.index;
    }
};

// Whether the image of a new process is the held file. What could not be read, or an index of 0
// (a file system that keeps none, as some network redirectors), confirms nothing.
bool IsSameFile(const std::optional<FileIdentity>& held, const std::optional<FileIdentity>& image);

// The path to start a file from, given its final path as GetFinalPathNameByHandleW gives it
// ("\\?\C:\Dist\SETUP.EXE", "\\?\UNC\server\share\SETUP.EXE"): the ordinary form ("C:\Dist\SETUP.EXE"),
// which installers expect as their own path, wherever it names the same file; else the final path
// as given. The ordinary form would lose a trailing dot or blank of a folder's name, and cannot
// name more than MAX_PATH characters.
std::wstring StartPathOf(const std::wstring& finalPath);

// The path that names exactly the file path names, however long, with no name changed: path with
// "\\?\" before it ("\\?\UNC\" for a share); any other form as given.
std::wstring LiteralPathOf(const std::wstring& path);

// The checked program file, held open without write sharing, and the path to start it from: its
// final path, in which no link is left. Empty when the system gives none; the check of the
// image still holds then.
struct HeldProgram {
    UniqueHandle file;
    std::wstring startPath;
};
HeldProgram HoldForStart(UniqueHandle file);

// The identity of the file that handle has open; none when the system cannot tell it.
std::optional<FileIdentity> IdentityOf(HANDLE file);

// The file a process was created from: its path as Windows names it (empty when it cannot tell),
// and its identity.
struct ProcessImage {
    std::wstring path;
    std::optional<FileIdentity> identity;
};
ProcessImage ImageOf(HANDLE process);
