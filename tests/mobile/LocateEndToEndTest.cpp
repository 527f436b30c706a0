#include "AppScenario.h"
#include "LocationScreenProbe.h"
#include "MapServerProcess.h"
#include "MobileLocationView.h"
#include "PelornMain.h"
#include "PelornView.h"
#include "PhoneSimProcess.h"
#include "PopupTypes.h"
#include "PreferenceUtil.h"
#include "TestEnvironment.h"
#include "pelorn_paths.h"
#include "ViewBasicElements.h"
#include "ViewController.h"
#include "ViewManager.h"
#include "app_preference.h"
#include "pelorn_log_capture.h"
#include "vconf.h"

#include <efl_extension.h>
#include <glib.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <string>

using PelornTest::AppScenario;
using PelornTest::PhoneSimProcess;
using NSPelorn::MobileLocationView;
using NSPelorn::ORZBasicPopupType;
using NSPelorn::ORZToastPopupType;

using namespace LocationScreenProbe;

namespace
{
const std::string kGoogleKey = "AIzaI5nAVC92_1c79pxsujq9CP5T2KMG7Zrq36a";
const std::string kNaverClient = "CwvAIQY5W6WHIRNz2RVW";
const std::string kAutoNaviKey = "ec710e217f675fead9be0d6a5ae4f4cc";
const std::string kHereCredentials = "app_id=CKKz8wd1tJmkXbdtEulP&app_code=oIazVT1-6HQQ-A92nXfql0";
const std::string kAddress = "1 Main Street, Springfield, Freedonia";

constexpr int kTurnOnPrompt = (int)ORZBasicPopupType::ORZ_POPUP_TYPE_TURN_ON_LOCATION;
constexpr int kDisabledPrompt = (int)ORZBasicPopupType::ORZ_POPUP_TYPE_LOCATION_DISABLED_ON_PHONE;
constexpr int kConnecting = (int)ORZBasicPopupType::ORZ_POPUP_TYPE_CONNECTING_TO_PHONE;
constexpr int kPleaseWait = (int)ORZBasicPopupType::ORZ_POPUP_TYPE_PLEASE_WAIT;
constexpr int kFailedToast = (int)ORZToastPopupType::ORZ_TOAST_POPUP_TYPE_FAILED_TRY_AGAIN_LATER;

/* The fetched picture (360x360, decoded) is in place with the address and no popup is left. */
bool MapShown()
{
    auto view = LocationScreen();
    Evas_Object* image = view ? elm_object_part_content_get(view->GetLayout(), "mapContentSwallow") : nullptr;
    if (!image || AddressShown().empty() || view->GetBasicPopup(kConnecting) ||
        view->GetBasicPopup(kPleaseWait))
        return false;
    int w = 0, h = 0;
    evas_object_image_size_get(image, &w, &h);
    return w == 360 && h == 360 && evas_object_image_load_error_get(image) == EVAS_LOAD_ERROR_NONE &&
           LocationScreenInPlace();
}

/* A button of one of the screen's popups, looked up when the tap comes. */
std::function<Evas_Object*()> PopupButton(int type, const char* part)
{
    return [type, part]() -> Evas_Object* {
        auto view = LocationScreen();
        auto popup = view ? view->GetBasicPopup(type) : nullptr;
        return popup && popup->GetPopup() ? elm_object_part_content_get(popup->GetPopup(), part) : nullptr;
    };
}

std::function<bool()> After(int ms)
{
    return [start = g_get_monotonic_time(), ms] { return g_get_monotonic_time() - start > ms * 1000LL; };
}

/* From the idle finding screen: the more-option cue, then the Locate item in the middle of the menu. */
AppScenario& Locate(AppScenario& s, const std::string& name)
{
    return s.WaitFor(name + ": finding screen idle", FindingScreenIdle)
        .Then(name + ": open the menu", [] { AppScenario::Tap(Window(), 352, 180); },
              [] { return eext_more_option_opened_get(TopView()->GetMoreOption()); })
        .Then(name + ": menu settles", [] {}, After(300))
        .Then(name + ": tap Locate", [] { AppScenario::Tap(Window(), 180, 180); },
              [] { return LocationScreen() != nullptr; });
}

class LocateEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vconf_set_bool("db/brig/user_agreement/orzzib", 1);
        preference_set_boolean("WORZ_PREF_BOOL_PERMISSION_CHECKED", true);
        ASSERT_TRUE(mServer.IsRunning());
        vconf_set_str("memory/dnet/proxy", mServer.ProxyAddress().c_str());
        g_setenv("PELORN_CA_FILE", mServer.CaFile().c_str(), TRUE);
        vconf_set_int("memory/dnet/status", 2);
        vconf_set_str("db/csc/country_iso", "US");
    }
    void TearDown() override
    {
        g_unsetenv("PELORN_CA_FILE");
    }
    /* The URLs the map server saw, one per line, for a readable failure. */
    std::string Seen(const PelornTest::MapServerProcess& server)
    {
        std::string all;
        for (const std::string& url : server.LoggedUrls())
            all += url + "\n";
        return all;
    }

    PelornTest::ScopedTestDirs mDirs;
    PelornTest::MapServerProcess mServer;
};
} // namespace

TEST_F(LocateEndToEnd, EachCountryGetsItsProvidersMapAndTheLastLocationMovesOnlyPastTenMetres)
{
    PhoneSimProcess phone({"--latitude", "40.7128", "--longitude", "-74.006"});
    ASSERT_TRUE(phone.Ready());
    AppScenario s(60000);
    auto mapShownAfter = [this](size_t urls) {
        return [this, urls] { return MapShown() && mServer.LoggedUrls().size() == urls; };
    };
    // Back is ignored while the screen still finishes its slide-in, so it is pressed again until it takes.
    auto back = [](const std::string& country) {
        return [country] { vconf_set_str("db/csc/country_iso", country.c_str()); };
    };
    auto backTaken = [last = std::make_shared<gint64>(0)] {
        if (FindingScreenIdle())
            return true;
        if (LocationScreen() && g_get_monotonic_time() - *last > 400000)
        {
            *last = g_get_monotonic_time();
            AppScenario::PressKey(Window(), "BackSpace");
        }
        return false;
    };
    time_t firstFix = 0;
    double afterSmallStep = 0.0;
    Locate(s, "US")
        .WaitFor("US map", mapShownAfter(1))
        .Then("map drawn", [] {}, After(300))
        .Do("map screen", [&] {
            AppScenario::Screenshot(Window(), "location-map");
            firstFix = NSORZCommon::PreferenceUtil::GetLastLocationTime();
        })
        .Then("back, Japan", back("JP"), backTaken)
        .Do("the phone moves 3 m", [&] { phone.Command("position 40.71283 -74.006"); });
    Locate(s, "JP")
        .WaitFor("JP map", mapShownAfter(2))
        .Do("stored after the small step", [&] { afterSmallStep = NSORZCommon::PreferenceUtil::GetLastLocationLat(); })
        .Then("back, Korea", back("KR"), backTaken)
        .Do("the phone moves to Seoul", [&] { phone.Command("position 37.5665 126.978"); });
    Locate(s, "KR")
        .WaitFor("KR map", mapShownAfter(3))
        .Then("back, China", back("CN"), backTaken)
        .Do("the phone moves to Beijing", [&] { phone.Command("position 39.916527 116.397128"); });
    Locate(s, "CN inside")
        .WaitFor("CN map inside", mapShownAfter(4))
        .Then("back", back("CN"), backTaken)
        .Do("the phone moves to Paris", [&] { phone.Command("position 48.8566 2.3522"); });
    Locate(s, "CN outside").WaitFor("CN map outside", mapShownAfter(5));
    s.Run({});
    ASSERT_EQ("", s.FailedStep()) << Seen(mServer) << phone.Output();

    const std::vector<std::string> urls = mServer.LoggedUrls();
    ASSERT_EQ(5u, urls.size());
    EXPECT_EQ("https://image.maps.api.here.com/mia/1.6/mapview?" + kHereCredentials +
                  "&w=360&h=360&ctr=40.712800,-74.006000&z=16&ml=eng",
              urls[0]);
    EXPECT_EQ("https://maps.googleapis.com/maps/api/staticmap?center=40.712830,-74.006000&size=360x360&sensor=false"
              "&zoom=16&key=" + kGoogleKey + "&language=en",
              urls[1]);
    EXPECT_EQ("https://openapi.naver.com/v1/map/staticmap.bin?clientId=" + kNaverClient +
                  "&url=com.quenlor.pelorn&crs=EPSG:4326&center=126.978000,37.566500&level=12&w=360&h=360"
                  "&baselayer=default",
              urls[2]);
    EXPECT_EQ("https://restapi.amap.com/v3/staticmap?location=116.390883,39.915123&zoom=16&size=360*360&key=" +
                  kAutoNaviKey,
              urls[3]);
    EXPECT_EQ("https://image.maps.api.here.com/mia/1.6/mapview?" + kHereCredentials +
                  "&w=360&h=360&ctr=48.856600,2.352200&z=16&ml=eng",
              urls[4]);
    EXPECT_EQ(5u, phone.CountPrinted("\"mgr_host_location_req\""));

    // The 3 m step in Japan was not stored; every real move was.
    EXPECT_GT(firstFix, 0);
    EXPECT_NEAR(40.7128, afterSmallStep, 1e-9);
    EXPECT_NEAR(48.8566, NSORZCommon::PreferenceUtil::GetLastLocationLat(), 1e-9);
    EXPECT_EQ(kAddress, NSORZCommon::PreferenceUtil::GetLastLocationAddress());
}

/* A phone that answered twice, or followed each answer with others nobody
 * asked for, had each of them acted on: one Locate asked again and again for
 * the location, fetched (and paid for) several maps and saved several times. */
TEST_F(LocateEndToEnd, DoubledAndStrayAnswersAreDroppedOneLocateAsksFetchesAndSavesOnce)
{
    PhoneSimProcess phone({"--double", "--strays"});
    ASSERT_TRUE(phone.Ready());
    pelorn_log_capture_begin();
    AppScenario s;
    Locate(s, "locate").WaitFor("map, and every answer handled", [&] {
        return MapShown() && phone.CountPrinted("answered with") == 2 &&
               PelornTest::CountLogged("OnKivDataIndication message") == (int)phone.CountPrinted("send {");
    });
    s.Run({});
    const int dropped = PelornTest::CountLogged("dropped: not the answer awaited");
    const int saves = PelornTest::CountLogged("diffDis");
    const int mapsAsked = PelornTest::CountLogged("Save address of mobile location"); // as each map request leaves
    pelorn_log_capture_end();
    ASSERT_EQ("", s.FailedStep()) << phone.Output();
    EXPECT_EQ(1u, phone.CountPrinted("\"mgr_location_setting_get_req\""));
    EXPECT_EQ(1u, phone.CountPrinted("\"mgr_host_location_req\""));
    EXPECT_EQ(1u, mServer.LoggedUrls().size()) << Seen(mServer);
    EXPECT_EQ(1, mapsAsked);
    EXPECT_EQ(1, saves);
    EXPECT_EQ(8u, phone.CountPrinted("send {"));
    EXPECT_EQ(6, dropped) << "two answers acted on, each of the others dropped with one line";
}

TEST_F(LocateEndToEnd, LocationOffOnAMakersPhoneIsSwitchedOnFromTheWatch)
{
    PhoneSimProcess phone({"--location-off", "--remote"});
    ASSERT_TRUE(phone.Ready());
    AppScenario s;
    Locate(s, "locate")
        .WaitFor("turn-on prompt", [] {
            // The connecting popup waits under the prompt until the location arrives.
            return PopupShown(kTurnOnPrompt) && PopupShown(kConnecting) && LocationScreenInPlace();
        })
        .Then("prompt drawn", [] {}, After(400))
        .Do("prompt screen", [] { AppScenario::Screenshot(Window(), "location-turn-on-prompt"); })
        .TapWhenReady("accept", PopupButton(kTurnOnPrompt, "button2"),
              [&] { return phone.CountPrinted("\"mgr_location_setting_set_req\"") == 1; })
        .WaitFor("map", [&] { return MapShown() && AddressShown() == kAddress && mServer.LoggedUrls().size() == 1; });
    s.Run({});
    ASSERT_EQ("", s.FailedStep()) << phone.Output();
    EXPECT_EQ(1u, phone.CountPrinted("\"mgr_host_location_req\""));
}

TEST_F(LocateEndToEnd, LocationOffOnAnotherPhoneOnlyTellsAndLeaves)
{
    PhoneSimProcess phone({"--location-off"});
    ASSERT_TRUE(phone.Ready());
    AppScenario s;
    Locate(s, "locate")
        .WaitFor("disabled prompt", [] { return PopupShown(kDisabledPrompt) && !PopupShown(kTurnOnPrompt); })
        .TapWhenReady("OK", PopupButton(kDisabledPrompt, "button1"), FindingScreenIdle)
        .Then("nothing more", [] {}, After(300));
    s.Run({});
    ASSERT_EQ("", s.FailedStep()) << phone.Output();
    EXPECT_EQ(0u, phone.CountPrinted("\"mgr_location_setting_set_req\""));
    EXPECT_EQ(0u, phone.CountPrinted("\"mgr_host_location_req\""));
    EXPECT_TRUE(mServer.LoggedUrls().empty());
}

TEST_F(LocateEndToEnd, NoFixEndsInTheToastAndLeavesAFailedMapAfterAFixShowsTheLastSeenPosition)
{
    PhoneSimProcess phone({"--location-result", "1"});
    ASSERT_TRUE(phone.Ready());
    PelornTest::MapServerProcess failing({"--status", "404"});
    AppScenario s;
    Locate(s, "no fix")
        .WaitFor("failed toast", [] { return ToastShown(kFailedToast) && LocationScreenInPlace(); })
        .Then("toast drawn", [] {}, After(400))
        .Do("toast screen", [] { AppScenario::Screenshot(Window(), "location-failed-toast"); })
        .WaitFor("the screen leaves", FindingScreenIdle)
        .Do("a fix, but the map fails", [&] {
            phone.Command("location-result 0");
            vconf_set_str("memory/dnet/proxy", failing.ProxyAddress().c_str());
            g_setenv("PELORN_CA_FILE", failing.CaFile().c_str(), TRUE);
        });
    // This time the fix was stored, so the toast gives way to that position rather than leaving.
    Locate(s, "404")
        .WaitFor("failed toast again", [&] { return ToastShown(kFailedToast) && failing.LoggedUrls().size() == 1; })
        .WaitFor("last seen", [&] {
            auto view = LocationScreen();
            return view && view->IsLastSeen() && !ToastShown(kFailedToast) && AddressShown() == kAddress &&
                   failing.LoggedUrls().size() == 2;
        })
        .Then("no picture to be had", [] {}, After(300))
        .WaitFor("the screen stays", [] { return LocationScreen() && LocationScreen()->IsLastSeen(); })
        .Then("back leaves", [] { AppScenario::PressKey(Window(), "BackSpace"); }, FindingScreenIdle);
    s.Run({});
    ASSERT_EQ("", s.FailedStep()) << phone.Output();
    EXPECT_EQ(failing.LoggedUrls()[0], failing.LoggedUrls()[1]) << "the last seen picture is asked for once more";
    EXPECT_TRUE(mServer.LoggedUrls().empty()) << "a reply with an error result fetches no map";
    EXPECT_EQ(2u, phone.CountPrinted("\"mgr_host_location_req\""));
}

/* The link went while the watch waited for the location: the please-wait
 * popup stayed until the 180 s answer time, for an answer that could not come. */
TEST_F(LocateEndToEnd, WithNoPositionStoredALinkLostWhileLocatingEndsInTheToastAndLeaves)
{
    PhoneSimProcess phone({"--drop-on", "mgr_host_location_req"});
    ASSERT_TRUE(phone.Ready());
    AppScenario s;
    Locate(s, "locate")
        .WaitFor("failed toast",
                 [&] { return ToastShown(kFailedToast) && phone.Printed("dropped on request"); })
        .WaitFor("the screen leaves", FindingScreenIdle);
    s.Run({});
    ASSERT_EQ("", s.FailedStep()) << phone.Output();
    EXPECT_EQ(1u, phone.CountPrinted("\"mgr_host_location_req\""));
    EXPECT_FALSE(MobileLocationView::HasLastSeenPosition());
}

TEST_F(LocateEndToEnd, StopWhileConnectingFreesTheLinkAndLeaves)
{
    // The phone answers late, so the watch still waits when the user stops.
    PhoneSimProcess phone({"--late", "2500"});
    ASSERT_TRUE(phone.Ready());
    AppScenario s;
    Locate(s, "locate")
        .WaitFor("connecting", [&] {
            return PopupShown(kConnecting) && LocationScreenInPlace() &&
                   phone.CountPrinted("\"mgr_location_setting_get_req\"") == 1;
        })
        .Then("popup drawn", [] {}, After(300))
        .Do("connecting screen", [] { AppScenario::Screenshot(Window(), "location-connecting"); })
        .TapWhenReady("stop", PopupButton(kConnecting, "button1"), FindingScreenIdle)
        .TapWhenReady("ring at once", [] {
            auto view = std::dynamic_pointer_cast<NSPelorn::PelornView>(TopView());
            return view ? view->GetButton() : nullptr;
        }, [&] { return phone.CountPrinted("\"rux-startalert-req\"") == 1; })
        .WaitFor("the late answer arrives", [&] { return phone.Printed("mgr_location_setting_get_res"); })
        .Then("and changes nothing", [] {}, After(300))
        // Only the ring answer ends the ring request's wait; the stop sent as the app leaves goes after it.
        .WaitFor("the ring answer arrives", [] {
            auto view = std::dynamic_pointer_cast<NSPelorn::PelornView>(TopView());
            return view && view->IsFindingLimitRunning();
        });
    s.Run({});
    ASSERT_EQ("", s.FailedStep()) << phone.Output();
    const std::string out = phone.Output();
    // Nothing about the stop goes to the phone, and the ring request did not wait for the late answer.
    EXPECT_LT(out.find("rux-startalert-req"), out.find("mgr_location_setting_get_res"));
    EXPECT_EQ(0u, phone.CountPrinted("\"mgr_host_location_req\""));
    EXPECT_EQ(3u, phone.CountPrinted("recv ")) << "setting request, ring request, the stop as the app leaves";
    EXPECT_LT(out.find("rux-startalert-rsp"), out.find("rux-stopalert-req"));
}

TEST_F(LocateEndToEnd, ConnectingPopupStaysUpWhenTheLocationCannotBeAskedFor)
{
    // A remote link loses its network just as the phone's late answer comes: no
    // location request can go, and the wearer keeps the wait and its Stop instead
    // of an empty screen.
    PhoneSimProcess phone({"--late", "1500", "--conn-type", "16"});
    ASSERT_TRUE(phone.Ready());
    pelorn_log_capture_begin();
    bool connectingAfterAnswer = false;
    bool pleaseWaitAfterAnswer = true;
    AppScenario s;
    Locate(s, "locate")
        .WaitFor("connecting", [&] {
            return PopupShown(kConnecting) && phone.CountPrinted("\"mgr_location_setting_get_req\"") == 1;
        })
        .Do("the network goes", [] { vconf_set_int("memory/dnet/status", 0); })
        .WaitFor("the answer arrives", [] { return pelorn_log_captured("", "ConsumerMsgReceived : 4"); })
        .Wait("the answer handled", 300)
        .Do("look", [&] {
            connectingAfterAnswer = PopupShown(kConnecting);
            pleaseWaitAfterAnswer = PopupShown(kPleaseWait);
        })
        .TapWhenReady("stop", PopupButton(kConnecting, "button1"), FindingScreenIdle);
    s.Run({});
    pelorn_log_capture_end();
    EXPECT_TRUE(connectingAfterAnswer);
    EXPECT_FALSE(pleaseWaitAfterAnswer);
    ASSERT_EQ("", s.FailedStep()) << phone.Output();
    EXPECT_EQ(0u, phone.CountPrinted("\"mgr_host_location_req\""));
}

TEST_F(LocateEndToEnd, DemoModeShowsTheFixedPictureAndAddressWithoutAskingThePhone)
{
    vconf_set_int("db/retailmode/enabled", 1);
    PhoneSimProcess phone;
    ASSERT_TRUE(phone.Ready());
    AppScenario s;
    Locate(s, "locate")
        .WaitFor("demo picture", [] {
            auto view = LocationScreen();
            return view && LocationScreenInPlace() && elm_object_part_content_get(view->GetLayout(), "mapContentSwallow") &&
                   AddressShown() == "Messe Berlin GmbH, Messedamm 22, 14055 Berlin, Germany";
        })
        .Then("drawn", [] {}, After(400))
        .Do("demo screen", [] { AppScenario::Screenshot(Window(), "location-demo"); });
    s.Run({});
    ASSERT_EQ("", s.FailedStep()) << phone.Output();
    EXPECT_EQ(0u, phone.CountPrinted("mgr_"));
    EXPECT_TRUE(mServer.LoggedUrls().empty());
}

namespace
{
unsigned int Crc32(const std::string& bytes)
{
    unsigned int crc = 0xffffffffu;
    for (unsigned char byte : bytes)
    {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string BigEndian32(unsigned int value)
{
    return std::string{(char)(value >> 24), (char)(value >> 16), (char)(value >> 8), (char)value};
}

std::string PngChunk(const std::string& type, const std::string& data)
{
    return BigEndian32((unsigned int)data.size()) + type + data + BigEndian32(Crc32(type + data));
}

/* A valid, small PNG (one-bit grey, all black) declaring side x side pixels:
 * a decoder would allocate side * side * 4 bytes for it. */
std::string HugeDeclaredPng(unsigned int width, unsigned int height)
{
    const size_t rowBytes = 1 + (width + 7) / 8;
    const std::string raw(rowBytes * height, '\0'); // filter byte 0 and black pixels on every row
    GZlibCompressor* compressor = g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_ZLIB, 9);
    std::string packed;
    std::string out(1 << 20, '\0');
    size_t offset = 0;
    for (;;)
    {
        gsize read = 0, written = 0;
        GConverterResult result =
            g_converter_convert(G_CONVERTER(compressor), raw.data() + offset, raw.size() - offset, &out[0],
                                out.size(), G_CONVERTER_INPUT_AT_END, &read, &written, nullptr);
        offset += read;
        packed.append(out.data(), written);
        if (result == G_CONVERTER_FINISHED || result == G_CONVERTER_ERROR)
            break;
    }
    g_object_unref(compressor);
    const std::string header = BigEndian32(width) + BigEndian32(height) + std::string{1, 0, 0, 0, 0};
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", packed) +
           PngChunk("IEND", "");
}
} // namespace

/* Serves the picture as every map and expects it refused before decoding: the
 * failed toast, no map, then the stored fix as last seen, its picture refused again. */
static void ExpectMapPictureRefused(const std::string& png)
{
    const std::string path = std::string(pelorn_state_dir()) + "/huge.png";
    ASSERT_TRUE(g_file_set_contents(path.c_str(), png.data(), (gssize)png.size(), nullptr));
    PelornTest::MapServerProcess huge({"--picture", path});
    ASSERT_TRUE(huge.IsRunning());
    vconf_set_str("memory/dnet/proxy", huge.ProxyAddress().c_str());
    g_setenv("PELORN_CA_FILE", huge.CaFile().c_str(), TRUE);

    PhoneSimProcess phone;
    ASSERT_TRUE(phone.Ready());
    AppScenario s;
    Locate(s, "huge picture")
        .WaitFor("failed toast", [&] { return ToastShown(kFailedToast) && huge.LoggedUrls().size() == 1; })
        .Do("no map", [] { EXPECT_FALSE(MapShown()); })
        // The fix itself was stored: the toast gives way to it, and its picture is refused again.
        .WaitFor("last seen without a picture", [&] {
            auto view = LocationScreen();
            return view && view->IsLastSeen() && huge.LoggedUrls().size() == 2 && !ToastShown(kFailedToast);
        })
        .Then("settled", [] {}, After(300))
        .Do("still no map", [] { EXPECT_FALSE(MapShown()); });
    s.Run({});
    ASSERT_EQ("", s.FailedStep()) << phone.Output();
}

// Regression: a 420 KB picture declaring 12000x12000 took 576 MB and
// seconds of the main thread to decode.
TEST_F(LocateEndToEnd, HugeDeclaredMapPictureIsAFailedMapNotADecode)
{
    const std::string png = HugeDeclaredPng(12000, 12000);
    ASSERT_LT(png.size(), 512u * 1024);
    ExpectMapPictureRefused(png);
}

// Each side is bounded on its own: a narrow picture may still be far too tall.
TEST_F(LocateEndToEnd, MapPictureTallerThanFourScreensIsRefusedWhateverItsWidth)
{
    ExpectMapPictureRefused(HugeDeclaredPng(360, 1600));
}
