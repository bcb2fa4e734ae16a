#include "core/XmlFiles.h"

#include "core/BoundedXml.h"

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

bool writeBytesReplacing(const void* data, size_t size, const juce::File& target)
{
    if (target.getFullPathName().isEmpty() || target.isDirectory() ||
        !target.getParentDirectory().createDirectory())
        return false;

    juce::TemporaryFile temporary(target, temporaryFileFor(target));
    {
        juce::FileOutputStream out(temporary.getFile());
        if (!out.openedOk())
            return false;
        out.write(data, size);
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    // A short write is not always reported by the stream: the file must hold every byte.
    if (temporary.getFile().getSize() != (juce::int64)size)
        return false;
    return temporary.overwriteTargetFileWithTemporary();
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
