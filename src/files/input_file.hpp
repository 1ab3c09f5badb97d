// Opening the files the game is given to read (maps, tile sets, pictures, sounds): only regular
// files are opened, and opening never waits, whatever the name leads to (a FIFO, a device).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace files {

// Why a file could not be opened or read.
struct FileFailure {
    int error = 0;       ///< the system's error number; 0 when the name leads to something that is not a regular file
    std::string reason;  ///< the system's words ("Permission denied"), or "Is a FIFO (named pipe), not a regular file"

    bool missing() const;  ///< nothing is there under that name (or a folder on the way is missing)
};

// A regular file open for reading, closed when the object goes. The file is opened without
// waiting and only then looked at, so that what is looked at is what is read.
class InputFile {
public:
    // Opens `path`; when it cannot be opened, or is no regular file, isOpen() is false and failure() says why.
    explicit InputFile(const std::filesystem::path& path);
    ~InputFile();
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool isOpen() const { return descriptor_ >= 0; }         ///< opened, and a regular file
    const FileFailure& failure() const { return failure_; }  ///< why it is not open, or why a read failed
    std::uintmax_t size() const { return size_; }            ///< bytes, as it was when opened
    // Reads exactly `bytes` from where the file stands; false (with failure() set) on an error or an early end.
    bool read(void* into, std::size_t bytes);
    // The file as a C stream at its start, made on the first call and owned by this object; null
    // when closed. Once it is taken, read through the stream only.
    std::FILE* stream();

private:
    void close() noexcept;

    int descriptor_ = -1;
    std::FILE* stream_ = nullptr;  ///< owns descriptor_ once made
    std::uintmax_t size_ = 0;
    FileFailure failure_;
};

}  // namespace files
