/*
 * Tests the about box: its layout and images, what its link buttons launch, and which addresses
 * may be opened at all. The fixture puts a recording opener in place of the real one, so a click
 * or a direct vx_links::open() ends in a list of argument arrays that the tests compare. The first
 * two tests work on the panel inside an open editor, the last on the address check alone.
 */
#include "EditorTestSupport.h"

#include "ui/panels/DvAboutPanel.h"
#include "ui/toolkit/VxLinkOpener.h"

namespace
{
struct RecordingOpener : VxLinkOpener
{
    // Returning true reports a successful launch although no process is started.
    bool start(const juce::StringArray& arguments) override
    {
        started.push_back(arguments);
        return true;
    }
    std::vector<juce::StringArray> started;
};

class AboutPanelTest : public EditorWindowTest
{
protected:
    RecordingOpener opener;
    // Declared after opener, which it refers to: members are destroyed in reverse order, so the
    // seam goes first.
    Seam<VxLinkOpener>::Scoped openerSeam{opener};
};
} // namespace

TEST_F(AboutPanelTest, TheBoxShowsProductVersionAndItsLinksInPlace)
{
    auto& e = open();
    auto& about = *e.getAboutPanel();
    // Integer division places the box in the 1175 x 730 editor: x = 587 - 150 = 437, y = 243 - 100
    // = 143.
    EXPECT_EQ(about.getBounds(), juce::Rectangle<int>(1175 / 2 - 150, 730 / 3 - 100, 300, 240));
    EXPECT_EQ(DvAboutPanel::versionText(), "Version: 1.1.9   (1116)");
    EXPECT_EQ(about.buildNumber, "1116");
    EXPECT_EQ(about.closeButton->getBounds(), juce::Rectangle<int>(268, 3, 29, 28));
    const int xs[] = {100, 138, 175};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(about.linkButtons[i]->getBounds(), juce::Rectangle<int>(xs[i], 168, 25, 25)) << i;
        EXPECT_TRUE(about.linkButtons[i]->isVisible());
        EXPECT_TRUE(vx_links::isWebAddress(DvAboutPanel::linkAddresses()[i]))
            << DvAboutPanel::linkAddresses()[i];
    }
    for (const char* image : {"vastrel_logo.png", "About/link_website.png", "About/link_manual.png",
                              "About/link_support.png", "Browser/close_off.png"})
        EXPECT_TRUE(e.loadImage(image).isValid()) << image;
    EXPECT_TRUE(DvAboutPanel::showsVstNotice) << "the VST 2 build names the trademark";

    // The trademark line sits 15 pixels above the bottom edge: there is text in that strip.
    about.setVisible(true);
    const auto picture = about.createComponentSnapshot(about.getLocalBounds(), true, 1.0f);
    int inked = 0;
    // Counts the pixels that differ from one near the left edge, taken as background. The strip
    // has 255 x 14 = 3570 pixels, and more than 100 must differ.
    for (int x = 25; x < 280; ++x)
        for (int y = 225; y < 239; ++y)
            inked += picture.getPixelAt(x, y) != picture.getPixelAt(2, 230) ? 1 : 0;
    EXPECT_GT(inked, 100);
}

TEST_F(AboutPanelTest, ALinkOpensItsPageWithoutAShellAndTheBoxStaysOpenUntilClosed)
{
    auto& e = open();
    click(e.getTitleButton());
    auto& about = *e.getAboutPanel();
    ASSERT_TRUE(about.isVisible());
    for (size_t i = 0; i < 3; ++i)
    {
        click(about.linkButtons[i]);
        // An assertion that stops the test, because the next check indexes started[i].
        ASSERT_EQ(opener.started.size(), i + 1);
        // Program and address are separate array elements, so no command line is built from the
        // address.
        EXPECT_EQ(opener.started[i],
                  juce::StringArray(juce::String("xdg-open"), DvAboutPanel::linkAddresses()[i]));
        EXPECT_TRUE(about.isVisible());
    }
    click(about.closeButton);
    EXPECT_FALSE(about.isVisible());
}

TEST_F(AboutPanelTest, OnlyPlainWebAddressesAreOpened)
{
    // The accepted rows show that http, https, an upper-case scheme and a query with & all pass.
    // The refused ones cover other schemes, quotes, spaces and shell syntax, a leading dash that a
    // program could read as an option, a scheme with no host, and the empty string.
    const struct
    {
        const char* address;
        bool opens;
    } cases[] = {
        {"https://vastrel.example/torvex", true},
        {"http://vastrel.example", true},
        {"HTTPS://vastrel.example/a?b=c&d=e", true},
        {"file:///etc/passwd", false},
        {"mailto:support@vastrel.example", false},
        {"javascript:alert(1)", false},
        {"https://vastrel.example/\"; rm -rf ~; \"", false},
        {"https://vastrel.example/a b", false},
        {"https://vastrel.example/$(reboot)`x`", false},
        {"--help", false},
        {"https://", false},
        {"", false},
    };
    for (const auto& c : cases)
    {
        // Emptied for each case, so the size below is 1 or 0 for this address alone.
        opener.started.clear();
        EXPECT_EQ(vx_links::open(c.address), c.opens) << c.address;
        EXPECT_EQ(opener.started.size(), c.opens ? 1u : 0u) << c.address;
    }
}
