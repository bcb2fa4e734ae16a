#include <gtest/gtest.h>

#include "core/BoundedXml.h"
#include "core/DravelAudioProcessor.h"
#include "core/XmlWalk.h"
#include "core/presets/PresetDatabase.h"

#include <functional>
#include <string>

namespace
{
// A preset in small: everything the parser treats specially, around a "Meta" that is not the first
// child.
const std::string smallPreset =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!-- saved -->\n"
    "<Dv_State Name=\"Dv_Temp\" PresetFilePath='/p/a &amp; b.tvxpreset'>\n"
    "  <Osc Index=\"1\" Curve=\"0.5\"/>\n"
    "  <Notes><![CDATA[<not an element>]]> text &lt;here&gt; &#65;&#x42;</Notes>\n"
    "  <Meta PresetName=\" Bass &quot;1&quot; \" Author=\"Ann\" Type=\"Bass\"\n"
    "        IsFavorite=\"1\" LikeState=\"2\">\n"
    "    <Charactor><Charactor CharactorName=\"dark\"/></Charactor>\n"
    "    <Tag><Tag TagName=\"a\"/><Tag TagName=\"b\"/></Tag>\n"
    "  </Meta>\n"
    "  <Meta PresetName=\"second\"/>\n"
    "</Dv_State>\n";

struct Reading
{
    bool parses = false;
    juce::String meta;
};

juce::String text(const juce::XmlElement* e)
{
    return e == nullptr ? juce::String("none") : e->toString(juce::XmlElement::TextFormat().withoutHeader());
}

// What JUCE's parser makes of the text, read whole.
Reading wholeDocument(const std::string& s)
{
    const auto document = juce::parseXML(juce::String::fromUTF8(s.data(), (int)s.size()));
    return {document != nullptr,
            document != nullptr ? text(document->getChildByName("Meta")) : juce::String()};
}

Reading outlined(const std::string& s)
{
    const auto o = bounded_xml::outline(s.data(), s.size(), "Meta");
    return {o.parses, o.parses ? text(o.child.get()) : juce::String()};
}

// Where the limits let the parser see a text at all, the walk must agree with it on whether the text
// parses, and the "Meta" found without the whole document must be the one in it.
void expectSameReading(const std::string& s)
{
    if (!bounded_xml::fitsLimits(s.data(), s.size()) ||
        xml_walk::walk(s.c_str(), "Meta", bounded_xml::Limits{}.maxWork).refused)
        return;
    const Reading expected = wholeDocument(s);
    const Reading got = outlined(s);
    ASSERT_EQ(got.parses, expected.parses) << s;
    ASSERT_EQ(got.meta, expected.meta) << s;
    ASSERT_EQ(bounded_xml::parse(s.data(), s.size()) != nullptr, expected.parses) << s;
}
} // namespace

TEST(XmlWalk, AgreesWithTheParserOnCutAndDamagedDocuments)
{
    // Cut anywhere: a file written halfway, or a chunk a host cut short.
    for (size_t n = 0; n <= smallPreset.size(); ++n)
        expectSameReading(smallPreset.substr(0, n));
    // One character the parser treats specially, put anywhere.
    for (const char* insert : {"<",
                               ">",
                               "&",
                               "\"",
                               "'",
                               "/",
                               ";",
                               "=",
                               "!",
                               "?",
                               "-",
                               "]",
                               "\r",
                               "&#x",
                               "&#1",
                               "&x;",
                               "&<Meta PresetName='e'/>;",
                               "<Meta/>",
                               "</Dv_State>",
                               "<!--",
                               "-->"})
        for (size_t at = 0; at <= smallPreset.size(); ++at)
            expectSameReading(smallPreset.substr(0, at) + insert + smallPreset.substr(at));
    // One character taken out anywhere.
    for (size_t at = 0; at < smallPreset.size(); ++at)
        expectSameReading(smallPreset.substr(0, at) + smallPreset.substr(at + 1));
}

TEST(XmlWalk, AgreesWithTheParserOnOddDocuments)
{
    const char* const cases[] = {
        "<a/>",
        "<a",
        "<a x='1'",
        "<a x=1><Meta/></a>",
        "<a><b x y='1'/><Meta PresetName='p'/></a>",
        "<a><Meta PresetName='p' x/>&unknown;</a>",
        "<a><Meta PresetName='p' x/></a>",
        // The parser's error on a name character it does not take, forgotten at the next unknown entity.
        "<a><b \xe2\x82\xac='1'/>&q;<Meta PresetName='p'/></a>",
        "<a><Meta \xe2\x82\xac='1' PresetName='p'/>&q;</a>",
        "<a><b \xe2\x82\xac='1'/><Meta PresetName='p'/></a>",
        "<a>&<Meta PresetName='from an entity'/>;</a>",
        "<a>&<b/><Meta PresetName='second of an entity'/>;</a>",
        "<a><meta PresetName='lower case'/></a>",
        "<a><x:Meta PresetName='name space'/><Meta PresetName='plain'/></a>",
        "<a b='&unterminated'><Meta/></a>",
        "<a b='&#xZZ;'><Meta PresetName='&#1234567890123;'/></a>",
        "<a><Meta PresetName='&#x110000;&#0;&#xD800;'/></a>",
        "<a><Meta>&#x41</Meta></a>",
        "<a></a><Meta/>",
        "<a><![CDATA[ open",
        "<a><Meta PresetName='x'/></b>",
        "< a><Meta/></ a>",
        "<a\xc2\xa0><Meta/></a>",
        "<a\xe3\x80\x80x='1'>\xe3\x80\x80<Meta\xe2\x80\x83PresetName='wide spaces'/></a>",
        "<a>\x0b<Meta\x0cPresetName='ascii spaces'\x0b/></a>",
        "\xef\xbb\xbf<a><Meta/></a>",
        "<a>\r\n<Meta PresetName='crlf'/>\r</a>",
        "<a>text<!-- c -->more<Meta/></a>",
        "<a> </a> trailing",
    };
    for (const char* c : cases)
        expectSameReading(c);
}

TEST(XmlWalk, ReadsTheStateDocumentsThePluginWritesAtAboutTheirLength)
{
    DravelAudioProcessor p;
    PresetEntry entry(&p.presetDatabase);
    entry.name = "Long <\"quoted\"> & odd";
    entry.tagNames = {"a", "b&c"};
    const auto written = entry.createPresetXml()->toString().toStdString();
    expectSameReading(written);
    const auto walked = xml_walk::walk(written.c_str(), "Meta", bounded_xml::Limits{}.maxWork);
    EXPECT_TRUE(walked.parses);
    EXPECT_LT(walked.work, 3 * written.size());
}

// Documents within the size limit that made the parser work for seconds or minutes, next to harmless
// ones of the same size: each is refused or read, and the work counted stays near the limit either way.
TEST(XmlWalk, HostileDocumentsAreRefusedWithinTheWorkLimit)
{
    const bounded_xml::Limits limits;
    const auto repeat = [](const std::string& s, size_t times)
    {
        std::string out;
        out.reserve(s.size() * times);
        for (size_t i = 0; i < times; ++i)
            out += s;
        return out;
    };
    const size_t refs = 830000;
    const struct
    {
        const char* what;
        std::function<std::string()> make;
        bool read;
    } cases[] = {
        {"character references in one value", [&] { return "<a v='" + repeat("&#65;", refs) + "'/>"; },
         false},
        {"named references in one value", [&] { return "<a v='" + repeat("&amp;", refs) + "'/>"; }, false},
        {"text and references in turn in one value", [&] { return "<a v='" + repeat("x&lt;", refs) + "'/>"; },
         false},
        {"unknown entities in one value", [&] { return "<a v='" + repeat("&q;", refs) + "'/>"; }, false},
        {"ampersands without an end in text", [&] { return "<a>" + repeat("&", 4000000) + "</a>"; }, false},
        {"character references in text", [&] { return "<a>" + repeat("&#65;", refs) + "</a>"; }, true},
        {"references spread over many values",
         [&] { return "<a>" + repeat("<b v='" + repeat("&#65;", 100) + "'/>", 4000) + "</a>"; }, true},
        {"one long plain value", [&] { return "<a v='" + std::string(4000000, 'x') + "'/>"; }, true},
        {"long comments",
         [&] { return "<a>" + repeat("<!--" + std::string(1000, '-') + "-->", 3900) + "</a>"; }, true},
        {"a reference cut by the end", [&] { return std::string("<a>&#x"); }, false},
        {"nesting far past the limit", [&] { return repeat("<a>", 500000) + repeat("</a>", 500000); }, false},
    };
    for (const auto& c : cases)
    {
        const std::string s = c.make();
        ASSERT_LE(s.size(), limits.maxBytes) << c.what;
        const auto walked = xml_walk::walk(s.c_str(), nullptr, limits.maxWork);
        // One step may search to the end of the text before the limit is looked at.
        EXPECT_LE(walked.work, limits.maxWork + s.size()) << c.what;
        EXPECT_EQ(walked.refused, !c.read) << c.what;
        EXPECT_EQ(bounded_xml::parse(s.data(), s.size()) != nullptr, c.read) << c.what;
    }
}
