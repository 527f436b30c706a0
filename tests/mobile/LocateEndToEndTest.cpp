#include "FindingScreenProbe.h"
#include "LocationScreenProbe.h"
#include "PhoneSimProcess.h"
#include "PreferenceUtil.h"
#include "pelorn_log_capture.h"

using NSPelorn::MobileLocationView;
using NSPelorn::ORZBasicPopupType;
using PelornTest::AppScenario;
using PelornTest::PhoneSimProcess;

using namespace LocationScreenProbe;

namespace
{
const std::string kGoogleKey = "AIzaI5nAVC92_1c79pxsujq9CP5T2KMG7Zrq36a";
const std::string kNaverClient = "CwvAIQY5W6WHIRNz2RVW";
const std::string kAutoNaviKey = "ec710e217f675fead9be0d6a5ae4f4cc";
const std::string kHereCredentials = "app_id=CKKz8wd1tJmkXbdtEulP&app_code=oIazVT1-6HQQ-A92nXfql0";

constexpr int kPleaseWait = (int)ORZBasicPopupType::ORZ_POPUP_TYPE_PLEASE_WAIT;

/* The fetched picture is in place with the address and no popup is left. */
bool MapShown()
{
    auto view = LocationScreen();
    return PictureShown() && !AddressShown().empty() && !view->GetBasicPopup(kConnecting) &&
           !view->GetBasicPopup(kPleaseWait) && LocationScreenInPlace();
}

class LocateEndToEnd : public LocationEndToEnd
{
protected:
    void SetUp() override
    {
        LocationEndToEnd::SetUp();
        UseMapServer(mServer);
    }
    PelornTest::MapServerProcess mServer;
};
} // namespace

/* A phone that answered twice, or followed each answer with others nobody asked for, had each of them acted
 * on: one Locate asked again and again for the location, fetched (and paid for) several maps and saved
 * several times. A demo watch then shows its fixed picture and address, asking the phone nothing. */
TEST_F(LocateEndToEnd, EachCountryGetsItsProvidersMapAndTheLastLocationMovesOnlyPastTenMetres)
{
    const std::string here = "https://image.maps.api.here.com/mia/1.6/mapview?" + kHereCredentials;
    const struct
    {
        const char* country;
        const char* position; // where the phone moves before this Locate
        std::string url;
    } rows[] = {
        {"US", nullptr, here + "&w=360&h=360&ctr=40.712800,-74.006000&z=16&ml=eng"},
        // 3 m: the map shows it, the stored place stays.
        {"JP", "40.71283 -74.006",
         "https://maps.googleapis.com/maps/api/"
         "staticmap?center=40.712830,-74.006000&size=360x360&sensor=false"
         "&zoom=16&key=" +
             kGoogleKey + "&language=en"},
        {"KR", "37.5665 126.978",
         "https://openapi.naver.com/v1/map/staticmap.bin?clientId=" + kNaverClient +
             "&url=com.quenlor.pelorn&crs=EPSG:4326&center=126.978000,37.566500&level=12&w=360&h=360"
             "&baselayer=default"},
        {"CN", "39.916527 116.397128",
         "https://restapi.amap.com/v3/staticmap?location=116.390883,39.915123&zoom=16&size=360*360&key=" +
             kAutoNaviKey},
        {"CN", "48.8566 2.3522", here + "&w=360&h=360&ctr=48.856600,2.352200&z=16&ml=eng"},
    };
    PhoneSimProcess phone({"--latitude", "40.7128", "--longitude", "-74.006", "--double", "--strays"});
    ASSERT_TRUE(phone.Ready());
    pelorn_log_capture_begin();
    AppScenario s(60000);
    time_t firstFix = 0, smallStepFix = 0;
    double smallStepLat = 0.0;
    for (size_t i = 0; i < 5; i++)
    {
        const auto& row = rows[i];
        const std::string name = std::string(row.country) + " " + std::to_string(i);
        s.Do(name + ": country and position",
             [&phone, &row]
             {
                 vconf_set_str("db/csc/country_iso", row.country);
                 if (row.position)
                     phone.Command(std::string("position ") + row.position);
             });
        Locate(s, name).WaitFor(name + ": map, and every answer handled",
                                [this, i, &phone]
                                {
                                    return MapShown() && mServer.LoggedUrls().size() == i + 1 &&
                                           phone.CountPrinted("answered with") == 2 * (i + 1) &&
                                           PelornTest::CountLogged("OnKivDataIndication message") ==
                                               (int)phone.CountPrinted("send {");
                                });
        if (i == 0)
            s.ScreenshotWhenStill(Window, "location-map")
                .Do("the first fix, and an hour passes",
                    [&]
                    {
                        firstFix = NSORZCommon::PreferenceUtil::GetLastLocationTime();
                        pelorn_clock_set_manual(TRUE);
                        pelorn_clock_advance_ms(60 * 60 * 1000);
                    });
        if (i == 1)
            s.Do("stored after the small step",
                 [&]
                 {
                     smallStepLat = NSORZCommon::PreferenceUtil::GetLastLocationLat();
                     smallStepFix = NSORZCommon::PreferenceUtil::GetLastLocationTime();
                 });
        s.WaitFor(name + ": back", BackTaken());
    }
    s.Do("a demo watch", [] { vconf_set_int("db/retailmode/enabled", 1); });
    Locate(s, "demo")
        .WaitFor("demo picture",
                 []
                 {
                     return LocationScreenInPlace() &&
                            elm_object_part_content_get(LocationScreen()->GetLayout(), "mapContentSwallow") &&
                            AddressShown() == "Messe Berlin GmbH, Messedamm 22, 14055 Berlin, Germany";
                 })
        .ScreenshotWhenStill(Window, "location-demo");
    s.Run({});
    const int dropped = PelornTest::CountLogged("dropped: not the answer awaited");
    const int saves = PelornTest::CountLogged("diffDis");
    const int mapsAsked =
        PelornTest::CountLogged("Save address of mobile location"); // as each map request leaves
    pelorn_log_capture_end();
    ASSERT_EQ("", s.FailedStep()) << ::testing::PrintToString(mServer.LoggedUrls()) << phone.Output();
    EXPECT_EQ(5u, phone.CountPrinted("\"mgr_location_setting_get_req\""));
    EXPECT_EQ(5, mapsAsked);
    EXPECT_EQ(5, saves);
    EXPECT_EQ(40u, phone.CountPrinted("send {"));
    EXPECT_EQ(30, dropped) << "two answers acted on in each Locate, each of the others dropped with one line";

    const std::vector<std::string> urls = mServer.LoggedUrls();
    ASSERT_EQ(5u, urls.size());
    for (size_t i = 0; i < 5; i++)
        EXPECT_EQ(rows[i].url, urls[i]) << rows[i].country << " " << i;
    EXPECT_EQ(5u, phone.CountPrinted("\"mgr_host_location_req\""));
    // The 3 m step in Japan kept the stored place but renewed its time; every real move was stored.
    EXPECT_GT(firstFix, 0);
    EXPECT_NEAR(40.7128, smallStepLat, 1e-9);
    EXPECT_GE(smallStepFix, firstFix + 60 * 60) << "a phone seen again within 10 m was seen now";
    EXPECT_NEAR(48.8566, NSORZCommon::PreferenceUtil::GetLastLocationLat(), 1e-9);
    EXPECT_EQ(kAddress, NSORZCommon::PreferenceUtil::GetLastLocationAddress());
    // Six Locates in and out: the toolkit said nothing was wrong (it once
    // printed a focus error at every page change).
    EXPECT_EQ(0, s.ToolkitErrors());
}

/* With no position stored, a link lost while locating or an answer without a fix ends in the toast and
 * leaves: the please-wait popup stayed until the 180 s answer time, for an answer that could not come.
 * With a fix, a map that fails (an error page, a picture declaring more pixels than may be decoded) ends
 * in the toast, then the stored position, its picture asked for once more and refused again. */
TEST_F(LocateEndToEnd, ALocateWithoutAFixOrAMapEndsInTheToastThenLeavesOrShowsTheStoredPosition)
{
    // 420 KB declaring 12000x12000 took 576 MB and seconds of the main thread to decode; each side is
    // bounded on its own, so a narrow picture may still be far too tall.
    const std::string pictures[] = {HugeDeclaredPng(12000, 12000), HugeDeclaredPng(360, 1600)};
    ASSERT_LT(pictures[0].size(), 512u * 1024);
    std::vector<std::unique_ptr<PelornTest::MapServerProcess>> failing;
    failing.emplace_back(new PelornTest::MapServerProcess({"--status", "404"}));
    for (const std::string& picture : pictures)
    {
        const std::string path = mDirs.StateDir() + "/huge-" + std::to_string(failing.size()) + ".png";
        ASSERT_TRUE(g_file_set_contents(path.c_str(), picture.data(), (gssize)picture.size(), nullptr));
        failing.emplace_back(new PelornTest::MapServerProcess({"--picture", path}));
    }
    PhoneSimProcess dropping({"--drop-on", "mgr_host_location_req"});
    ASSERT_TRUE(dropping.Ready());
    std::unique_ptr<PhoneSimProcess> phone;
    bool storedAfterTheDrop = true;
    AppScenario s;
    Locate(s, "link lost")
        .WaitFor("failed toast",
                 [&] { return ToastShown(kFailedToast) && dropping.Printed("dropped on request"); })
        .WaitFor("the screen leaves", FindingScreenIdle)
        .Do("nothing stored", [&] { storedAfterTheDrop = MobileLocationView::HasLastSeenPosition(); })
        .Do("that phone goes", [&] { dropping.Terminate(); })
        .WaitFor("gone", Unlinked)
        .Do("one that has no fix comes",
            [&] {
                phone.reset(new PhoneSimProcess({"--location-result", "1"}, {}, false));
            })
        .WaitFor("linked", Linked);
    Locate(s, "no fix")
        .WaitFor("failed toast", [] { return ToastShown(kFailedToast) && LocationScreenInPlace(); })
        .ScreenshotWhenStill(Window, "location-failed-toast")
        .WaitFor("the screen leaves", FindingScreenIdle)
        .Do("fixes from now on", [&] { phone->Command("location-result 0"); });
    for (size_t i = 0; i < failing.size(); i++)
    {
        const PelornTest::MapServerProcess& map = *failing[i];
        const std::string name = "failing map " + std::to_string(i);
        s.Do(name + ": served", [&map] { UseMapServer(map); });
        // The fix was stored, so the toast gives way to that position rather than leaving.
        Locate(s, name)
            .WaitFor(name + ": failed toast",
                     [&map] { return ToastShown(kFailedToast) && map.LoggedUrls().size() == 1; })
            .Do(name + ": no map", [name] { EXPECT_FALSE(MapShown()) << name; })
            .WaitFor(name + ": last seen",
                     [&map]
                     {
                         return LastSeenOnScreen() && !ToastShown(kFailedToast) &&
                                AddressShown() == kAddress && map.LoggedUrls().size() == 2;
                     })
            .Wait(name + ": no picture to be had", 300)
            .WaitFor(name + ": the screen stays", [] { return LastSeenOnScreen() && !MapShown(); })
            .WaitFor(name + ": back leaves", BackTaken());
    }
    s.Run({});
    ASSERT_EQ("", s.FailedStep()) << dropping.Output() << (phone ? phone->Output() : "");
    EXPECT_EQ(1u, dropping.CountPrinted("\"mgr_host_location_req\""));
    EXPECT_FALSE(storedAfterTheDrop);
    for (const auto& map : failing)
        EXPECT_EQ(map->LoggedUrls()[0], map->LoggedUrls()[1])
            << "the last seen picture is asked for once more";
    EXPECT_TRUE(mServer.LoggedUrls().empty()) << "a reply with an error result fetches no map";
    EXPECT_EQ(4u, phone->CountPrinted("\"mgr_host_location_req\""));
}

/* A remote link loses its network just as the phone's late answer comes: no location request can go, and the
 * wearer keeps the wait and its Stop instead of an empty screen. With the network back, a stop while
 * connecting frees the link at once: the ring goes without waiting for the late answer. */
TEST_F(LocateEndToEnd, ConnectingPopupStaysUpWhileNoLocationCanBeAskedForAndItsStopFreesTheLink)
{
    PhoneSimProcess phone({"--late", "2500", "--conn-type", "16"});
    ASSERT_TRUE(phone.Ready());
    pelorn_log_capture_begin();
    bool connectingAfterAnswer = false;
    bool pleaseWaitAfterAnswer = true;
    auto connecting = [&phone](size_t asked)
    {
        return [&phone, asked]
        {
            return PopupShown(kConnecting) && LocationScreenInPlace() &&
                   phone.CountPrinted("\"mgr_location_setting_get_req\"") == asked;
        };
    };
    AppScenario s;
    Locate(s, "no network")
        .WaitFor("connecting", connecting(1))
        .Do("the network goes", [] { vconf_set_int("memory/dnet/status", 0); })
        .WaitFor("the answer arrives", [] { return pelorn_log_captured("", "ConsumerMsgReceived : 4"); })
        // The answer is handled in the turn that logs it; the next step comes after.
        .Do("look",
            [&]
            {
                connectingAfterAnswer = PopupShown(kConnecting);
                pleaseWaitAfterAnswer = PopupShown(kPleaseWait);
            })
        .TapWhenReady("stop", PopupButton(kConnecting, "button1"), FindingScreenIdle)
        .Do("the network is back", [] { vconf_set_int("memory/dnet/status", 2); });
    Locate(s, "late answer")
        .WaitFor("connecting again", connecting(2))
        // At once: the late answer ends the wait, and the popup's progress never holds still.
        .Do("connecting screen", [] { AppScenario::Screenshot(Window(), "location-connecting"); })
        .TapWhenReady("stop while connecting", PopupButton(kConnecting, "button1"), FindingScreenIdle)
        .TapWhenReady("ring at once", FindingScreenProbe::Button,
                      [&] { return phone.CountPrinted("\"rux-startalert-req\"") == 1; })
        .WaitFor("the late answer arrives",
                 [&] { return phone.CountPrinted("mgr_location_setting_get_res") == 2; })
        // Only the ring answer ends the ring request's wait; the stop sent as the app leaves goes after it.
        .WaitFor("the ring answer arrives",
                 []
                 {
                     auto view = FindingScreenProbe::Screen();
                     return view && view->IsFindingLimitRunning();
                 })
        .TapWhenReady("stop the ring", FindingScreenProbe::Button,
                      [&] { return phone.CountPrinted("\"rux-stopalert-req\"") == 1 && FindingScreenIdle(); });
    // Back while connecting, and the late answer lands on the screen below: it reaches nothing that went
    // with the location screen (the scenario fails on any error of the toolkit's objects).
    int answersHandled = 0;
    auto handled = []
    { return PelornTest::CountLogged("ConsumerMsgReceived : 4") + PelornTest::CountLogged("answer of type 4 dropped"); };
    Locate(s, "back while connecting")
        .WaitFor("connecting a third time", connecting(3))
        .Do("count the answers", [&] { answersHandled = handled(); })
        .Then("back", [] { AppScenario::PressKey(Window(), "BackSpace"); }, FindingScreenIdle)
        .WaitFor("the late answer handled after back", [&] { return handled() > answersHandled; });
    s.Run({});
    pelorn_log_capture_end();
    EXPECT_TRUE(connectingAfterAnswer);
    EXPECT_FALSE(pleaseWaitAfterAnswer);
    ASSERT_EQ("", s.FailedStep()) << phone.Output();
    // Popups closed under a page change: the focus was once handed back to them, half deleted.
    EXPECT_EQ(0, s.DeadWidgetUses());
    const std::string out = phone.Output();
    // Nothing about a stop goes to the phone, and the ring request did not wait for the late answer.
    EXPECT_LT(out.find("rux-startalert-req"), out.rfind("mgr_location_setting_get_res"));
    EXPECT_EQ(0u, phone.CountPrinted("\"mgr_host_location_req\""));
    EXPECT_EQ(5u, phone.CountPrinted("recv ")) << "three setting requests, the ring request, its stop";
    EXPECT_LT(out.find("rux-startalert-rsp"), out.find("rux-stopalert-req"));
}
