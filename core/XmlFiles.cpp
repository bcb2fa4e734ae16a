#include "core/XmlFiles.h"

#include "core/BoundedXml.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace xml_files
{
juce::File temporaryFileFor(const juce::File& target)
{
    const juce::File folder = target.getParentDirectory();
    for (;;)
    {
        const juce::File candidate = folder.getChildFile(
            "." + target.getFileName() + "." +
            juce::String::toHexString(juce::Random::getSystemRandom().nextInt()) + ".tmp");
        if (!candidate.exists() && !candidate.isSymbolicLink())
            return candidate;
    }
}

juce::String targetNameOfTemporary(const juce::String& fileName)
{
    if (!fileName.startsWithChar('.') || !fileName.endsWith(".tmp"))
        return {};
    const juce::String middle = fileName.substring(1, fileName.length() - 4);
    const int dot = middle.lastIndexOfChar('.');
    if (dot <= 0)
        return {};
    const juce::String digits = middle.substring(dot + 1);
    if (digits.isEmpty() || digits.length() > 8 || !digits.containsOnly("0123456789abcdef"))
        return {};
    return middle.substring(0, dot);
}

int removeStaleTemporaries(const juce::File& folder, bool recursive,
                           const std::function<bool(const juce::String&)>& isOurs)
{
    namespace fs = std::filesystem;
    const fs::path root = folder.getFullPathName().toStdString();
    std::error_code error;
    if (root.empty() || !fs::is_directory(fs::symlink_status(root, error)))
        return 0;
    const auto oldest = fs::file_time_type::clock::now() - std::chrono::minutes(staleTemporaryMinutes);
    int removed = 0;
    const auto consider = [&](const fs::directory_entry& entry)
    {
        std::error_code e;
        if (!entry.is_regular_file(e) || entry.is_symlink(e))
            return;
        const juce::String target = targetNameOfTemporary(juce::String(entry.path().filename().string()));
        if (target.isEmpty() || !isOurs(target))
            return;
        const auto changed = entry.last_write_time(e);
        if (e || changed > oldest)
            return; // possibly a write in progress, in this process or another
        if (fs::remove(entry.path(), e))
            ++removed;
    };
    if (recursive)
    {
        // Links to folders are not followed, so a link back up the tree cannot make the walk endless.
        fs::recursive_directory_iterator walk(root, fs::directory_options::skip_permission_denied, error);
        for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error))
            consider(*walk);
    }
    else
    {
        fs::directory_iterator walk(root, fs::directory_options::skip_permission_denied, error);
        for (; !error && walk != fs::directory_iterator(); walk.increment(error))
            consider(*walk);
    }
    return removed;
}

bool syncFile(const juce::File& file)
{
    const int fd = ::open(file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

void syncFolder(const juce::File& folder)
{
    const int fd = ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

namespace
{
// Where the bytes for target go: a link to a regular file (a settings file kept with the user's other
// dotfiles) is followed, so that it stays a link to the new content. Anything else at target is
// replaced: a link to a device, a FIFO or nothing holds none of the user's data.
juce::File destinationOf(const juce::File& target)
{
    if (!target.isSymbolicLink())
        return target;
    const juce::String path = target.getFullPathName();
    struct stat info
    {
    };
    if (::stat(path.toRawUTF8(), &info) != 0 || !S_ISREG(info.st_mode))
        return target;
    char* resolved = ::realpath(path.toRawUTF8(), nullptr);
    if (resolved == nullptr)
        return target;
    const juce::File file{juce::String::fromUTF8(resolved)};
    std::free(resolved);
    return file;
}

bool writeAll(int fd, const char* bytes, size_t size)
{
    while (size > 0)
    {
        const ssize_t done = ::write(fd, bytes, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        bytes += done;
        size -= (size_t)done;
    }
    return true;
}

// A new file of its own at a name temporaryFileFor gives, or -1.
int createTemporary(const juce::File& destination, juce::File& temporary)
{
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        temporary = temporaryFileFor(destination);
        const int fd = ::open(temporary.getFullPathName().toRawUTF8(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}
} // namespace

bool writeBytesReplacing(const void* data, size_t size, const juce::File& target)
{
    if (target.getFullPathName().isEmpty() || target.isDirectory())
        return false;
    const juce::File destination = destinationOf(target);
    const juce::File folder = destination.getParentDirectory();
    if (!folder.createDirectory())
        return false;

    // What an earlier write to this file left when it was cut off goes now, whatever folder it is in.
    const juce::String name = destination.getFileName();
    removeStaleTemporaries(folder, false, [&name](const juce::String& of) { return of == name; });

    juce::File temporary;
    const int fd = createTemporary(destination, temporary);
    if (fd < 0)
        return false;
    // A file the user restricted stays restricted.
    struct stat old
    {
    };
    if (::stat(destination.getFullPathName().toRawUTF8(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777);
    // Every byte is on the disk before the name points at it: a delayed write that fails (a full disk,
    // a lost network share) is reported by fsync, and a power cut cannot leave an empty file.
    bool written = writeAll(fd, static_cast<const char*>(data), size) && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    written = written && ::rename(temporary.getFullPathName().toRawUTF8(),
                                  destination.getFullPathName().toRawUTF8()) == 0;
    if (!written)
    {
        ::unlink(temporary.getFullPathName().toRawUTF8());
        return false;
    }
    syncFolder(folder);
    return true;
}

bool writeReplacing(const juce::XmlElement& document, const juce::File& target)
{
    juce::MemoryOutputStream text;
    document.writeTo(text, juce::XmlElement::TextFormat()); // UTF-8 declaration, no DTD
    return writeBytesReplacing(text.getData(), text.getDataSize(), target);
}

std::unique_ptr<juce::XmlElement> read(const juce::File& file)
{
    // A file is outside input like a host's chunk: measured before it is parsed.
    return bounded_xml::parseFile(file);
}
} // namespace xml_files
