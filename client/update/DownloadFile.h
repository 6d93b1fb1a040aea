#pragma once
// The target file of a download, open for writing by one writer at a time: a second download of the
// same file cannot open it while the first holds it. Opening, writing and truncating throw
// std::system_error with the cause.
#include <cstddef>
#include <cstdint>
#include <string>

namespace ROZazuvi {

class DownloadFile {
public:
    // Creates the file's folder when it is missing. Appending keeps what the file holds (a resume);
    // otherwise the file is emptied once it is held.
    DownloadFile(const std::string& path, bool append);
    ~DownloadFile();
    DownloadFile(const DownloadFile&) = delete;
    DownloadFile& operator=(const DownloadFile&) = delete;

    // Bytes in the file.
    int64_t length() const { return length_; }
    void write(const void* data, size_t size);
    // Empties the file (a whole body replaces a partial one).
    void truncate();
    void close();
    bool isOpen() const { return fd_ >= 0; }

private:
    std::string path_;
    int fd_ = -1;
    int64_t length_ = 0;
};

}  // namespace ROZazuvi
