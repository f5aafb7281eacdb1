// Whole-file reading with a size bound, and saving through a temporary file renamed over the target.
#include "xmlprofile/FileBytes.h"

#include "xmlprofile/WideText.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wtl
{

bool ReadFileBytes(const std::string& path, std::string& bytes, std::size_t maxSize)
{
    bytes.clear();
    if (path.empty())
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    // Directories and devices are turned away here, and the size is tested for being positive
    // before the cast, which would turn a negative one into a huge number.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
              static_cast<unsigned long long>(st.st_size) <= maxSize;
    if (ok)
    {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        while (done < bytes.size())
        {
            // A read may deliver less than was asked: if the first of 5000 octets' reads gives
            // 4096, the next asks for 904 at offset 4096.
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        bytes.resize(done); // a file that shrank while being read keeps what was read
        ok = done > 0;
    }
    ::close(fd);
    if (!ok)
        bytes.clear();
    return ok;
}

namespace
{
bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty())
    {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 octets sets no errno, so a reason is supplied for the caller to report.
        if (n == 0)
            errno = ENOSPC;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Creates a new, unique file beside the target; returns its descriptor or -1.
int CreateTemporary(const std::string& path, std::string& tempPath)
{
    // Shared by all threads, so two saves in one process get different names, while the process id
    // keeps processes apart: "a.xml.tmp42-0", then "a.xml.tmp42-1".
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        tempPath = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        // O_EXCL makes the open fail on a name already taken, so another save's file is never
        // overwritten.
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a taken name is worth another try; other errors go back at once with errno set.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}
} // namespace

bool WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    if (path.empty())
    {
        errno = ENOENT;
        return false;
    }
    std::string tempPath;
    const int fd = CreateTemporary(path, tempPath);
    if (fd < 0)
        return false;
    struct stat target
    {
    };
    // The first step that fails gives the reason, kept in errno for the caller.
    int error = 0;
    auto step = [&error](bool done)
    {
        if (!done && error == 0)
            error = errno != 0 ? errno : EIO;
        return done;
    };
    // Cleared so that a step failing without setting errno is reported as EIO and not with a stale
    // value.
    errno = 0;
    bool ok = step(WriteAll(fd, bytes));
    // Without an existing target the mode from the creation stays. The mask drops the file-type
    // bits of st_mode.
    if (ok && ::stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode))
        ok = step(::fchmod(fd, target.st_mode & 07777) == 0);
    // The contents must reach the disk before the rename, or a crash could leave the target's name
    // on incomplete data.
    ok = ok && step(::fsync(fd) == 0);
    // The close stands before "&& ok" so that it runs after a failure too and the descriptor is
    // not leaked.
    ok = step(::close(fd) == 0) && ok;
    ok = ok && step(std::rename(tempPath.c_str(), path.c_str()) == 0);
    if (!ok)
        ::unlink(tempPath.c_str());
    // The unlink may have changed errno, so the saved reason is put back; after success it is 0.
    errno = error;
    return ok;
}

} // namespace wtl

namespace wtl
{

std::u16string DecodeFileText(std::string_view bytes, int encoding)
{
    const bool bom = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                     static_cast<unsigned char>(bytes[1]) == 0xFE;
    // A stated encoding wins over the mark, which decides only in the remaining cases.
    const bool utf16 = encoding == kEncodingUtf16 || (encoding != kEncodingAnsi && bom);
    if (bom)
        bytes.remove_prefix(2);
    if (!utf16)
        return FromUtf8(bytes.substr(0, bytes.find('\0')));
    std::u16string text;
    text.reserve(bytes.size() / 2 + 1);
    for (std::size_t i = 0; i < bytes.size(); i += 2)
    {
        const auto low = static_cast<unsigned char>(bytes[i]);
        // A missing high octet counts as 0: the octets 41 00 42 give "AB".
        const auto high = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0u;
        const auto c = static_cast<char16_t>(low | (high << 8));
        if (c == 0)
            break;
        text += c;
    }
    return text;
}

std::string EncodeFileText(std::u16string_view text, int encoding)
{
    if (encoding == kEncodingAnsi)
        return ToUtf8(text);
    std::string bytes = "\xFF\xFE";
    bytes.reserve(2 + text.size() * 2);
    for (const char16_t c : text)
    {
        // Low octet first: U+20AC becomes AC 20.
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

} // namespace wtl
