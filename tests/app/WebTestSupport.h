// Test helpers for the main window's use of the web service: theWebServiceClient
// pointed at a loopback service with short time-outs and put back afterwards, the
// browser replaced by a recorder, and the FYI notes at the top of the tree kept by
// simple stand-ins of the tree's note routines.
#pragma once

#include "SettingsTestSupport.h"

#include "app/web/WebServiceClient.h"
#include "platform/DesktopOpen.h"
#include "tests/platform/LoopbackHttpServer.h"

#include <cstdio>

namespace webtest
{

using httptest::Reply;

inline std::string NoteTitle(unsigned number)
{
    char text[16];
    std::snprintf(text, sizeof text, "FYI #%03u", number);
    return text;
}

class WebWindowFixture : public settingstest::SettingsFixture
{
  public:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        ASSERT_TRUE(server.Ok());
        adapters = {settingstest::Adapter("lo", "", {"127.0.0.1"})};
        savedStatistics = theWebServiceClient.Statistics();
        theWebServiceClient.ClearStatistics();
        theWebServiceClient.SetStatistic("start", "1700000000");
        theWebServiceClient.SetProduct("Quarrow", "2.01aB");
        theWebServiceClient.SetConfig({server.Address(), "", Installer()});
        CWebServiceClient::Timing timing;
        timing.replyWait = std::chrono::milliseconds(3000);
        timing.http.connectTimeout = std::chrono::milliseconds(1000);
        timing.http.totalTimeout = std::chrono::milliseconds(1500);
        theWebServiceClient.SetTiming(timing);
        SetDesktopOpener(
            [this](const std::string& target)
            {
                opened.push_back(target);
                return true;
            });
        // The notes at the top of the tree, as the tree's routines keep them.
        theMainWindowSeams.addTopFYINote = [this](unsigned number)
        {
            ++notesAdded;
            ui::TreeControl& tree = main->Tree();
            for (ui::TreeItem item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item))
                if (tree.GetItemText(item).find(NoteTitle(number)) != std::string::npos)
                    return item;
            return tree.InsertItem(NoteTitle(number) + " - note");
        };
        theMainWindowSeams.removeTopFYINote = [this](unsigned number)
        {
            ui::TreeControl& tree = main->Tree();
            for (ui::TreeItem item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item))
                if (tree.GetItemText(item).find(NoteTitle(number)) != std::string::npos)
                {
                    tree.DeleteItem(item);
                    return;
                }
        };
        theMainWindowSeams.openSelectedTreeItem = [this]
        { openedNotes.push_back(main->Tree().GetItemText(main->Tree().GetSelectedItem())); };
    }

    void TearDown() override
    {
        SetDesktopOpener({});
        theWebServiceClient.SetConfig(BuiltWebServiceConfig());
        theWebServiceClient.SetTiming(CWebServiceClient::Timing{});
        theWebServiceClient.SetProduct("", "");
        theWebServiceClient.SetIdleCallback(nullptr);
        theWebServiceClient.SetTimeSource(nullptr);
        theWebServiceClient.SetHttpClientFactory(nullptr);
        theWebServiceClient.ClearStatistics();
        for (const auto& [key, value] : savedStatistics)
            theWebServiceClient.SetStatistic(key, value);
        SettingsFixture::TearDown();
    }

    std::string Installer() const
    {
        return "http://127.0.0.1:" + std::to_string(server.Port()) + "/download/Installer_Quarrow.exe";
    }

    // The notes at the top of the tree, by number, in tree order.
    std::vector<unsigned> TopNotes()
    {
        std::vector<unsigned> notes;
        ui::TreeControl& tree = main->Tree();
        for (ui::TreeItem item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item))
        {
            unsigned number = 0;
            if (std::sscanf(tree.GetItemText(item).c_str(), "FYI #%u", &number) == 1)
                notes.push_back(number);
        }
        return notes;
    }

    httptest::NoProxy noProxy;
    httptest::LoopbackHttpServer server;
    std::vector<std::string> opened;
    std::vector<std::string> openedNotes;
    int notesAdded = 0;

  private:
    std::map<std::string, std::string> savedStatistics;
};

} // namespace webtest
