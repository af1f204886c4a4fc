// "Layout.xml" layouts: any bytes give a tree that binds, sets up and arranges in any
// rectangle without reading or writing out of range.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "app/layout.h"
#include "platform/textcodec.h"

namespace {

struct Window : LayoutWindow {
    LayoutSize WindowSize() const override { return {17, 11}; }
    void SetFont(const LayoutFont*) override {}
    LayoutSize TextExtent(const LayoutFont*, const std::string& suffix) const override {
        // Each suffix is 7 units wide per character plus 20, and 13 high; for example, "abc" gives
        // 3 × 7 + 20 = 41 by 13.
        return {int(suffix.size()) * 7 + 20, 13};
    }
    void Show(bool) override {}
    void Move(const LayoutRect&) override {}
    void SetTabStop(bool) override {}
};

struct Owner : LayoutOwner {
    std::map<uint32_t, Window> controls;
    // std::map's operator[] makes a default Window on the first lookup of an id, so every id has a
    // control. Map nodes never move, so the pointers stay valid while the owner lives.
    LayoutWindow* FindControl(uint32_t id) override { return &controls[id]; }
    std::unique_ptr<LayoutWindow> CreateFrame(LayoutFrameStyle, uint32_t) override {
        return std::make_unique<Window>();
    }
    void Invalidate() override {}
    void PlaceAfter(LayoutWindow*, LayoutWindow*) override {}
};

const LayoutControl kItems[] = {{"a", 1}, {"b", 2}, {"c", 3}, {"tabCtrlMain", 1004}, {"", 0}};

// Each input gets a fresh owner and layout, and is arranged in three rectangles of very different
// sizes.
void Arrange(const void* data, size_t size) {
    Owner owner;
    CLayout layout(&owner);
    layout.LoadFromMemory(data, size, "T");
    layout.BindControls(kItems);
    layout.Arrange({0, 0, 640, 480});
    layout.Arrange({4, 4, 100, 50});
    layout.Arrange({0, 0, 3000, 2000});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Arrange(data, size);
    const std::u16string text = Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
    // Passes the bytes again, now converted from UTF-8 to UTF-16. The size is in bytes, two for
    // each char16_t.
    Arrange(text.data(), text.size() * sizeof(char16_t));
    return 0;
}
