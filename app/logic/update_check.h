// The update check at start-up: the update list from the update server, and the versions it
// names compared with those of the files in the program's folder. No widgets; nothing is kept from
// one check to the next.
#pragma once

#include "platform/file_version.h"
#include "platform/http.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace update_check {

// Where the update list lies on the server, below its address.
inline constexpr std::string_view UpdateListPath = "/download/zanbrel/x86_64/update.ini";
// Sent as the agent of every request.
inline constexpr std::string_view UserAgent = "TERVUN Kestrum";
// A list is read up to this many bytes; the rest is not received.
inline constexpr size_t MaxListSize = size_t(1) << 20;
// The download reads and cuts the text in pieces of this size.
inline constexpr size_t ChunkSize = 1024;

// A version: Major, Minor, Release and Build, unsigned, in the order of a dotted version; the
// version records' own type. 0.0.0.0 is what a file without version information gets.
using TFileVersion = platform::FixedVersion;

// -1 when a file listed in the update list has a newer version than the file of that name in
// Folder (the program's folder, ModuleDir, which ends in the path delimiter; empty: every
// listed file counts as missing); 0 otherwise, also when the download failed. Asks the update
// server that SetUpdateServer named last.
int32_t CheckForUpdates(const std::string &Folder);
// The same against the server at ServerAddress (scheme and host, no trailing "/").
int32_t CheckForUpdates(const std::string &Folder, const std::string &ServerAddress);

// The address CheckForUpdates(Folder) asks: the build's choice until this is called (tests
// point it at a server of their own). Returns the address set before.
std::string SetUpdateServer(std::string ServerAddress);

// How long the download may take: to the connection, and in all. Past the whole limit a list
// already begun keeps what arrived.
struct TimeLimits {
    std::chrono::milliseconds Connect = platform::HttpGetRequest{}.ConnectTimeout;
    std::chrono::milliseconds Total = platform::HttpGetRequest{}.TotalTimeout;
};
// The limits of every later download (tests shorten them). Returns the ones set before.
TimeLimits SetTimeLimits(TimeLimits Limits);

// True when Text, an update list, names a file whose listed version is newer than what
// LocalVersion gives for that name; the first such entry ends the search.
bool ListNamesNewerFile(std::string_view Text,
                        const std::function<TFileVersion(const std::string &)> &LocalVersion);

// Fetches URL into Text: -1 when the server answered, whatever its status, with Text the body
// received (each piece of ChunkSize bytes cut at its first zero byte, at most MaxListSize bytes
// read; what arrived when the time ran out); 0 with Text empty when no answer came within the
// time limits.
int32_t DownloadText(const std::string &URL, std::string &Text);

// Up to four "."-separated whole numbers; missing ones and ones that are no number are 0, and
// each keeps the low 32 bits of its value.
TFileVersion StrToVersion(const std::string &S);

// The fixed file version of FileName's version record; 0.0.0.0 without one.
TFileVersion GetFileVersion(const std::string &FileName);

// -1 when A is newer than B, else 0.
int32_t CompareVersions(const TFileVersion &A, const TFileVersion &B);

// Text (up to its first zero byte) cut at each Sep into pieces. Empty Text or a negative Limit:
// none; empty Sep: the whole text. A Limit above 0 makes the Limit-th piece the whole rest,
// separators included. A separator at the very end adds no empty piece.
std::vector<std::string> SplitText(std::string_view Sep, std::string_view Text, int32_t Limit);

} // namespace update_check
