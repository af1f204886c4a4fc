// The 3D view page on its own, as the navigation page holds it: the program's own phrases
// and layouts, an in-memory profile, and a sample list whose recomputed extents lay the
// scene out and refresh the legend.
#pragma once

#include <QWidget>

#include <memory>
#include <string>

#include "app/lang.h"
#include "app/optionsstore.h"
#include "app/programoptions.h"
#include "app/vorlantaapp.h"
#include "nav/navsamplelist.h"
#include "nav/navview3d.h"
#include "platform/profile.h"

namespace nav3dtest {

constexpr double kMetresPerDegree = 111120.0;

// A sample at east/north metres from latitude and longitude 0, or one without a fix.
inline NavSample* AddAt(NavSampleList& list, double east, double north, double altitude, bool fix = true) {
    auto s = std::make_unique<NavSample>();
    if (fix) {
        s->SetPosition(east / kMetresPerDegree, north / kMetresPerDegree, s->altitude());
        s->SetValue(kNavGpsAltitude, altitude);
    }
    return list.AppendToList(std::move(s));
}

struct PageFixture : INavSampleListener {
    MemoryProfile profile;
    CVorlantaApp app;
    CLang lang;
    NavSampleList list;
    QWidget parent;
    std::unique_ptr<CNavView3d> page;

    PageFixture() {
        SetAppProfile(&profile);
        lang.Load(std::string(VORLANTA_DATA_DIR) + "/Lang.txt");
        lang.SetLanguageByNumber(1);
        app.m_pLang = &lang;
        app.m_strLayoutFile = std::string(VORLANTA_DATA_DIR) + "/Layout.xml";
        COptionsStore options;
        options.Load(app.m_strLayoutFile, "options");
        LoadProgramOptions(options, lang, 0xF0F0F0, app);
        SetTheApp(&app);
        list.SetListener(this);
    }
    ~PageFixture() override {
        page.reset();
        list.SetListener(nullptr);
        app.m_pLang = nullptr;
        SetTheApp(nullptr);
        SetAppProfile(nullptr);
    }

    void OnSamplesChanged(NavSampleChange) override {}
    void OnExtentsChanged() override {
        if (!page) return;
        page->LayoutSamples();
        page->UpdateElementRange();
    }

    // Builds the page as the navigation page does and shows it at the given size.
    CNavView3d& Open(int width = 1200, int height = 800) {
        page = std::make_unique<CNavView3d>();
        page->SetSampleList(&list);
        page->Create(&parent);
        page->LoadLayout();
        page->UpdateLanguageData();
        parent.resize(width, height);
        page->setGeometry(0, 0, width, height);
        parent.show();
        page->show();
        return *page;
    }
};

}  // namespace nav3dtest
