#include "logic/update_check.h"

#include <algorithm>
#include <utility>

namespace update_check {

namespace {

std::string &UpdateServer() {
    static std::string Address = TERVUN_UPDATE_SERVER;
    return Address;
}

TimeLimits &Limits() {
    static TimeLimits Current;
    return Current;
}

// Appends Chunk up to its first zero byte.
void AppendChunk(std::string &Text, std::string_view Chunk) {
    Text.append(Chunk.substr(0, Chunk.find('\0')));
}

} // namespace

int32_t CheckForUpdates(const std::string &Folder) {
    return CheckForUpdates(Folder, UpdateServer());
}

int32_t CheckForUpdates(const std::string &Folder, const std::string &ServerAddress) {
    std::string Text;
    if (DownloadText(ServerAddress + std::string(UpdateListPath), Text) == 0)
        return 0;
    // Without a folder a name would be looked up in the working directory: every file counts
    // as missing instead.
    const bool Newer = ListNamesNewerFile(Text, [&Folder](const std::string &Name) {
        return Folder.empty() ? TFileVersion{} : GetFileVersion(Folder + Name);
    });
    return Newer ? -1 : 0;
}

std::string SetUpdateServer(std::string ServerAddress) {
    return std::exchange(UpdateServer(), std::move(ServerAddress));
}

TimeLimits SetTimeLimits(TimeLimits New) {
    return std::exchange(Limits(), New);
}

int32_t DownloadText(const std::string &URL, std::string &Text) {
    Text.clear();
    // The body is cut into pieces by its own offsets, so how the network splits it up does
    // not change the text.
    std::string Pending;
    size_t Received = 0;
    const auto OnBody = [&](std::string_view Piece) {
        Piece = Piece.substr(0, MaxListSize - Received);
        Received += Piece.size();
        while (!Piece.empty()) {
            const size_t Take = std::min(ChunkSize - Pending.size(), Piece.size());
            Pending.append(Piece.substr(0, Take));
            Piece.remove_prefix(Take);
            if (Pending.size() == ChunkSize) {
                AppendChunk(Text, Pending);
                Pending.clear();
            }
        }
        return Received < MaxListSize;
    };
    const platform::HttpGetRequest Request{URL, std::string(UserAgent), Limits().Connect,
                                           Limits().Total};
    if (platform::HttpGet(Request, OnBody) == platform::HttpGetResult::Failed) {
        Text.clear();
        return 0;
    }
    AppendChunk(Text, Pending);
    return -1;
}

TFileVersion GetFileVersion(const std::string &FileName) {
    return platform::FixedFileVersion(FileName);
}

} // namespace update_check
