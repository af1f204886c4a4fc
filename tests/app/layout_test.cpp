// The layout engine on plain records: sizing, weights, nesting, binding and the tab order.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/layout.h"

namespace {

struct FakeWindow : LayoutWindow {
    LayoutSize size{10, 10};
    std::string text;
    LayoutRect rect;
    bool visible = true;
    bool tabStop = true;
    int moves = 0;

    LayoutSize WindowSize() const override { return size; }
    void SetFont(const LayoutFont*) override {}
    // Six pixels a character, twelve a line.
    LayoutSize TextExtent(const LayoutFont*, const std::string& suffix) const override {
        return {int((text + suffix).size()) * 6, 12};
    }
    void Show(bool show) override { visible = show; }
    void Move(const LayoutRect& r) override {
        rect = r;
        ++moves;
    }
    void SetTabStop(bool on) override { tabStop = on; }
    int TextWidthNeeded() const override { return needed; }
    int needed = 0;
};

struct FakeOwner : LayoutOwner {
    std::map<uint32_t, FakeWindow> controls;
    std::vector<LayoutWindow*> order;  // PlaceAfter calls, in order
    int frames = 0;

    LayoutWindow* FindControl(uint32_t id) override {
        auto it = controls.find(id);
        return it == controls.end() ? nullptr : &it->second;
    }
    std::unique_ptr<LayoutWindow> CreateFrame(LayoutFrameStyle, uint32_t) override {
        ++frames;
        return std::make_unique<FakeWindow>();
    }
    void Invalidate() override {}
    void PlaceAfter(LayoutWindow*, LayoutWindow* window) override { order.push_back(window); }
};

// "Layout.xml" is UTF-16LE with a byte-order mark; the test texts are ASCII.
std::string Utf16(const std::string& ascii) {
    std::string bytes = "\xFF\xFE";
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

const LayoutControl kItems[] = {{"a", 1}, {"b", 2}, {"c", 3}, {"", 0}};

class LayoutTest : public ::testing::Test {
protected:
    // Loads body as the layout "T" and binds the controls a, b, c (ids 1, 2, 3).
    CLayout& Make(const std::string& body, const std::string& rootAttributes = "") {
        for (uint32_t id : {1u, 2u, 3u}) owner.controls[id];
        layout = std::make_unique<CLayout>(&owner);
        const std::string xml = "<options/><layout name=\"T\" " + rootAttributes + ">" + body + "</layout>";
        const std::string bytes = Utf16(xml);
        layout->LoadFromMemory(bytes.data(), bytes.size(), "T");
        layout->BindControls(kItems);
        return *layout;
    }
    FakeWindow& W(uint32_t id) { return owner.controls[id]; }

    FakeOwner owner;
    std::unique_ptr<CLayout> layout;
};

struct SizingCase {
    const char* name;
    const char* body;
    LayoutRect area;
    LayoutRect a, b;
};

}  // namespace

TEST_F(LayoutTest, SizesAndWeights) {
    const SizingCase cases[] = {
        // Fixed heights keep their size; the rest of the column stays empty.
        {"stacked fixed", "<horizontalsplit><item id='a' height='20'/><item id='b' height='30'/></horizontalsplit>",
         {0, 0, 100, 100}, {0, 0, 100, 20}, {0, 25, 100, 55}},
        // 50% of what the fixed item leaves (150), weight 0.5 of the 75 pixels left over.
        {"percent beside fixed", "<verticalsplit><item id='a' width='50%'/><item id='b' width='50'/></verticalsplit>",
         {0, 0, 200, 100}, {0, 0, 112, 100}, {112, 0, 162, 100}},
        // Percentages that add up to more than the whole are scaled down.
        {"percent over 100", "<verticalsplit><item id='a' width='80%'/><item id='b' width='80%'/></verticalsplit>",
         {0, 0, 200, 50}, {0, 0, 100, 50}, {100, 0, 200, 50}},
        // Three integers are read as the two-value form: 1 left and right, 2 top and bottom.
        {"padding of three", "<horizontalsplit><item id='a' height='20'/><item id='b' height='20'/></horizontalsplit>",
         {0, 0, 100, 100}, {1, 2, 99, 22}, {1, 27, 99, 47}},
    };
    for (const SizingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool padded = std::string(c.name) == "padding of three";
        Make(c.body, padded ? "padding='1,2,3' spacing='0,5'" : "spacing='0,5'").Arrange(c.area);
        EXPECT_EQ(W(1).rect, c.a);
        EXPECT_EQ(W(2).rect, c.b);
    }
}

TEST_F(LayoutTest, AutomaticAndFixedItemsFollowTheWindow) {
    W(1).size = {30, 24};
    CLayout& l = Make("<horizontalsplit><item id='a'/><item id='b' width='40' height='10'/></horizontalsplit>");
    l.Arrange({0, 0, 200, 100});
    EXPECT_EQ(W(1).rect, (LayoutRect{0, 0, 200, 24}));  // measured height, full width
    EXPECT_EQ(W(2).rect, (LayoutRect{0, 24, 40, 34}));
    l.Arrange({0, 0, 300, 100});
    EXPECT_EQ(W(1).rect, (LayoutRect{0, 0, 300, 24}));  // follows the width
    EXPECT_EQ(W(2).rect, (LayoutRect{0, 24, 40, 34}));  // keeps its fixed width
}

// A hidden page is laid out when it shows, as it would have been at the size it had when
// its layout was to be arranged first.
TEST_F(LayoutTest, AHeldFirstRectangleSizesTheLayoutLikeAnEarlierArrangement) {
    const std::string body = "<verticalsplit><item id='a' width='50%'/><item id='b' width='50'/></verticalsplit>";
    Make(body).Arrange({0, 0, 200, 100});
    layout->Arrange({0, 0, 300, 100});
    const LayoutRect a = W(1).rect, b = W(2).rect;
    Make(body).Arrange({0, 0, 300, 100});
    ASSERT_NE(W(1).rect, a);  // the first sizing shows in the result

    Make(body).HoldFirstRect({0, 0, 200, 100});
    layout->HoldFirstRect({0, 0, 250, 100});  // the first one holds
    layout->Arrange({0, 0, 300, 100});
    EXPECT_EQ(W(1).rect, a);
    EXPECT_EQ(W(2).rect, b);
    layout->HoldFirstRect({0, 0, 100, 100});  // once sized, nothing changes
    layout->Arrange({0, 0, 300, 90});
    layout->Arrange({0, 0, 300, 100});
    EXPECT_EQ(W(1).rect, a);
}

TEST_F(LayoutTest, ContentSizesAndSpacingPassDown) {
    W(1).text = "Hello";
    W(1).size = {0, 0};
    CLayout& l = Make(
        "<horizontalsplit><item id='a' width='content' height='content'/>"
        "<item><verticalsplit><item id='b' width='20'/><item id='c' width='20'/></verticalsplit></item>"
        "</horizontalsplit>",
        "spacing='7,3'");
    l.Arrange({0, 0, 100, 100});
    // Width "content" in a column still stretches across it; the height is the text's + 4.
    EXPECT_EQ(W(1).rect.Height(), 16);
    // The nested row starts below the gap and keeps the root's horizontal spacing.
    EXPECT_EQ(W(2).rect.top, 19);
    EXPECT_EQ(W(3).rect.left, W(2).rect.right + 7);
}

TEST_F(LayoutTest, ContentWidthsHoldTheControlsMargins) {
    // Side by side, "content" takes the text's width, or what the control needs around it.
    W(1).text = "Hello";
    W(2).text = "Open";
    W(2).needed = 40;
    CLayout& l = Make("<verticalsplit><item id='a' width='content'/><item id='b' width='content'/></verticalsplit>");
    l.Arrange({0, 0, 200, 20});
    EXPECT_EQ(W(1).rect.Width(), 30);
    EXPECT_EQ(W(2).rect.Width(), 40);
}

TEST_F(LayoutTest, RootSizeAttributesHaveNoEffect) {
    CLayout& l = Make("<horizontalsplit><item id='a' height='max'/></horizontalsplit>", "width='10' height='10'");
    l.Arrange({0, 0, 120, 80});
    EXPECT_EQ(W(1).rect, (LayoutRect{0, 0, 120, 80}));
}

TEST_F(LayoutTest, TabOrderStopsAtTheFirstMissingIndex) {
    CLayout& l = Make(
        "<horizontalsplit><item id='c' tab='4' height='10'/><item id='b' tab='2' height='10'/>"
        "<item id='a' tab='1' height='10'/></horizontalsplit>");
    l.Arrange({0, 0, 50, 50});
    EXPECT_TRUE(W(1).tabStop);
    EXPECT_TRUE(W(2).tabStop);
    EXPECT_FALSE(W(3).tabStop);
    // All three in tree order first, then the tab stops 1 and 2 moved behind them.
    ASSERT_EQ(owner.order.size(), 5u);
    EXPECT_EQ(owner.order[3], &W(1));
    EXPECT_EQ(owner.order[4], &W(2));
}

TEST_F(LayoutTest, SameIdTwiceSharesOneItemAndTheLaterPlacementWins) {
    CLayout& l = Make("<horizontalsplit><item id='a' height='10'/><item id='a' height='20'/></horizontalsplit>");
    l.Arrange({0, 0, 50, 100});
    // The later item's attributes (height 20) hold for both nodes; the second placement stays.
    EXPECT_EQ(W(1).rect, (LayoutRect{0, 20, 50, 40}));
}

TEST_F(LayoutTest, PlacesOnlyWhatChangedAndShowsAgain) {
    CLayout& l = Make("<horizontalsplit><item id='a' height='10'/><item id='b' height='10'/></horizontalsplit>");
    EXPECT_FALSE(W(1).visible);  // hidden from binding until placed
    l.Arrange({0, 0, 0, 0});
    EXPECT_EQ(W(1).moves, 0);  // an empty first rectangle does nothing
    l.Arrange({0, 0, 50, 50});
    l.Arrange({0, 0, 50, 50});
    EXPECT_EQ(W(1).moves, 1);
    W(1).visible = false;  // page logic hides it
    l.Arrange({0, 0, 60, 50});
    EXPECT_TRUE(W(1).visible);
    EXPECT_EQ(W(1).moves, 2);
}

TEST_F(LayoutTest, ElementNamesIgnoreCaseAttributesDoNot) {
    CLayout& l = Make("<HorizontalSplit><ITEM id='a' Width='30' height='10'/></HorizontalSplit>");
    l.Arrange({0, 0, 100, 100});
    EXPECT_EQ(W(1).rect, (LayoutRect{0, 0, 100, 10}));  // Width was not read
}

TEST_F(LayoutTest, WithoutATreeNothingIsShown) {
    for (const char* body : {"<item id='a' height='10'/>", ""}) {
        CLayout& l = Make(body);
        EXPECT_EQ(l.Root() ? l.Root()->childSplit.get() : nullptr, nullptr);
        l.Arrange({0, 0, 100, 100});
        EXPECT_FALSE(W(1).visible);
    }
    layout = std::make_unique<CLayout>(&owner);
    const std::string bytes = Utf16("<layout name='Other'><horizontalsplit/></layout>");
    layout->LoadFromMemory(bytes.data(), bytes.size(), "T");
    EXPECT_EQ(layout->Root(), nullptr);
}

// The file is parsed once for all dialogs, yet a change on disk is seen at the next load.
TEST_F(LayoutTest, TheFileIsReadAgainWhenItChanged) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("layout_test_" + std::to_string(::getpid()) + ".xml");
    const auto write = [&](const std::string& height) {
        std::ofstream(path, std::ios::binary)
            << Utf16("<layout name='T'><horizontalsplit><item id='a' height='" + height + "'/></horizontalsplit></layout>");
    };
    owner.controls[1];
    const auto heightOfA = [&] {
        layout = std::make_unique<CLayout>(&owner);
        layout->Load(path.string(), "T");
        layout->BindControls(kItems);
        layout->Arrange({0, 0, 200, 200});
        return W(1).rect.bottom;
    };
    write("10");
    EXPECT_EQ(heightOfA(), 10);
    EXPECT_EQ(heightOfA(), 10);
    write("120");
    EXPECT_EQ(heightOfA(), 120);
    std::filesystem::remove(path);
    layout = std::make_unique<CLayout>(&owner);
    layout->Load(path.string(), "T");
    EXPECT_EQ(layout->Root(), nullptr);
}

TEST_F(LayoutTest, FramesGoWithTheirItems) {
    CLayout& l = Make("<horizontalsplit><item id='a' height='10' frame='sunken'/><item frame='odd'/></horizontalsplit>");
    EXPECT_EQ(owner.frames, 2);
    l.Arrange({0, 0, 40, 40});
    EXPECT_EQ(W(1).rect, (LayoutRect{0, 0, 40, 10}));
}

TEST_F(LayoutTest, FixedWidthsGrowToTheirTextsAndColumnsStayStraight) {
    // Two rows, each a label column 40 wide and a value taking the rest; a third item 30 wide
    // stands alone. The second row's label needs 70: both labels of the column grow.
    const std::string body =
        "<horizontalsplit>"
        "<item height='20'><verticalsplit><item id='a' width='40'/><item width='max'/></verticalsplit></item>"
        "<item height='20'><verticalsplit><item id='b' width='40'/><item width='max'/></verticalsplit></item>"
        "<item id='c' width='30' height='20'/>"
        "</horizontalsplit>";
    CLayout& l = Make(body);
    W(2).needed = 70;
    W(3).needed = 25;  // fits: stays as written
    l.Arrange({0, 0, 300, 100});
    EXPECT_EQ(W(1).rect, (LayoutRect{0, 0, 70, 20}));
    EXPECT_EQ(W(2).rect, (LayoutRect{0, 20, 70, 40}));
    EXPECT_EQ(W(3).rect, (LayoutRect{0, 40, 30, 60}));

    // A box of fixed width grows to hold what its rows need.
    const std::string boxed =
        "<verticalsplit><item width='50' padding='5'><horizontalsplit>"
        "<item height='20'><verticalsplit><item id='a' width='40'/><item id='b' width='40'/></verticalsplit></item>"
        "</horizontalsplit></item><item id='c' width='max'/></verticalsplit>";
    CLayout& m = Make(boxed);
    W(1).needed = 60;
    W(2).needed = 0;
    W(3).needed = 0;
    m.Arrange({0, 0, 400, 100});
    EXPECT_EQ(W(1).rect, (LayoutRect{5, 5, 65, 25}));
    EXPECT_EQ(W(2).rect, (LayoutRect{65, 5, 105, 25}));
    EXPECT_EQ(W(3).rect.left, 110);

    // Its rows of "content" items count with their texts, not with where they were put before.
    const std::string contentRow =
        "<verticalsplit><item width='50' padding='5'><horizontalsplit>"
        "<item height='20'><verticalsplit><item id='a' width='content'/><item id='b' width='content'/></verticalsplit></item>"
        "</horizontalsplit></item><item id='c' width='max'/></verticalsplit>";
    CLayout& n = Make(contentRow);
    W(1).text = "Open";  // 24 wide
    W(1).needed = 0;
    W(2).text = "Live data";
    W(2).needed = 70;
    W(1).size = W(2).size = {10, 10};
    n.Arrange({0, 0, 400, 100});
    EXPECT_EQ(W(1).rect, (LayoutRect{5, 5, 29, 25}));
    EXPECT_EQ(W(2).rect, (LayoutRect{29, 5, 99, 25}));
    EXPECT_EQ(W(3).rect.left, 104);
}

namespace {
struct ShrinkCase {
    const char* name;
    const char* body;
    LayoutRect first, smaller;
    LayoutRect a, b;
};
}  // namespace

// Arranged first in a large rectangle and then in a smaller one, a layout gives up only what
// its items can spare: what pixels, texts and rows of fixed cells need stays, and the shares
// of the space give the rest.
TEST_F(LayoutTest, ShrinkingKeepsWhatItemsNeed) {
    const ShrinkCase cases[] = {
        // A box of its own width taking 40% of the change beside one taking the rest: as if
        // first arranged at the smaller size.
        {"own width with a weight", "<verticalsplit><item id='a' width='100' hresize='40'/><item id='b' width='max' hresize='60'/></verticalsplit>",
         {0, 0, 400, 50}, {0, 0, 200, 50}, {0, 0, 100, 50}, {100, 0, 200, 50}},
        // Half the width each; the first holds a row of two cells 40 wide that stays whole.
        {"share holding fixed cells",
         "<verticalsplit><item width='50%'><verticalsplit><item id='a' width='40'/><item width='40'/></verticalsplit></item>"
         "<item id='b' width='50%'/></verticalsplit>",
         {0, 0, 400, 50}, {0, 0, 120, 50}, {0, 0, 40, 50}, {80, 0, 120, 50}},
        // Across a column: a width of its own with a weight keeps it.
        {"across a column", "<horizontalsplit><item id='a' width='100' height='10' hresize='50'/><item id='b' height='10'/></horizontalsplit>",
         {0, 0, 300, 50}, {0, 0, 60, 50}, {0, 0, 100, 10}, {0, 10, 60, 20}},
        // Nobody can spare anything: what is over stays at the end.
        {"nothing to spare", "<verticalsplit><item id='a' width='100' hresize='50'/><item id='b' width='100' hresize='50'/></verticalsplit>",
         {0, 0, 300, 50}, {0, 0, 150, 50}, {0, 0, 100, 50}, {100, 0, 200, 50}},
    };
    for (const ShrinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        CLayout& l = Make(c.body);
        l.Arrange(c.first);
        l.Arrange(c.smaller);
        EXPECT_EQ(W(1).rect, c.a);
        EXPECT_EQ(W(2).rect, c.b);
    }
    // Growing again gives back what the window gains by the weights, as before.
    CLayout& l = Make(cases[0].body);
    l.Arrange({0, 0, 400, 50});
    const LayoutRect a = W(1).rect, b = W(2).rect;
    l.Arrange({0, 0, 200, 50});
    l.Arrange({0, 0, 400, 50});
    EXPECT_EQ(W(1).rect, a);
    EXPECT_EQ(W(2).rect, b);
}
