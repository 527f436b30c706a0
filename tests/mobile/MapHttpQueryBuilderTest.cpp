#include "AutoNaviMapHttpQueryBuilder.h"
#include "GoogleMapHttpQueryBuilder.h"
#include "NaverMapHttpQueryBuilder.h"
#include "NokiaHereMapHttpQueryBuilder.h"

#include "TestEnvironment.h"
#include "pelorn_log_capture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vconf.h>

using namespace NSPelorn;

namespace
{
const std::string kQueryGoogleKey = "AIzaI5nAVC92_1c79pxsujq9CP5T2KMG7Zrq36a";
const std::string kQueryHereCredentials = "app_id=CKKz8wd1tJmkXbdtEulP&app_code=oIazVT1-6HQQ-A92nXfql0";

template <class Builder> std::string BuildFor(double longitude, double latitude, int zoom)
{
    Builder builder;
    builder.SetCenter(longitude, latitude);
    builder.SetMapSize(360, 360);
    builder.SetZoom(zoom);
    return builder.BuildQuery();
}
} // namespace

TEST(MapHttpQueryBuilder, ZoomIsClampedOnlyWhenWrittenNoFixIsSentAsZerosAndNoSizeIsRefused)
{
    AutoNaviMapHttpQueryBuilder builder;
    builder.SetCenter(116.397128, 39.916527);
    // The edges of the range are one step past it, either side.
    const struct
    {
        int zoom;
        const char* sent;
    } rows[] = {{25, "&zoom=17&"}, {18, "&zoom=17&"}, {-3, "&zoom=0&"}, {-1, "&zoom=0&"}};
    for (const auto& row : rows)
    {
        builder.SetZoom(row.zoom);
        EXPECT_EQ(builder.GetZoom(), row.zoom) << "the zoom asked for is kept";
        EXPECT_NE(builder.GetDataField().find(row.sent), std::string::npos) << row.zoom;
    }
    // A position with no fix is sent as zeros, not shifted.
    builder.SetCenter(116.4, 0.0);
    EXPECT_NE(builder.GetDataField().find("location=0.000000,0.000000&"), std::string::npos);

    pelorn_log_capture_begin();
    NaverMapHttpQueryBuilder naver;
    naver.SetZoom(17);
    naver.SetMapSize(0, 200);
    EXPECT_EQ(naver.GetMapWidth(), 360) << "a size of nothing is refused";
    EXPECT_EQ(naver.GetMapHeight(), 360);
    EXPECT_TRUE(pelorn_log_captured("pelorn-p", "(mapWidth <= 0 || mapHeight <= 0) [return]"));
    pelorn_log_capture_end();
    naver.SetMapSize(200, 100);
    EXPECT_NE(naver.GetDataField().find("&level=16&w=200&h=100&"), std::string::npos);
}

/* The rest of each provider's URL, in English, is checked where a Locate fetches it, one country each.
 * A language setting of "en&key=X#y" once added its own parameter. */
TEST(MapHttpQueryBuilder, UrlsCarryTheLanguageOnlyAsAValueAndInsideChinaHereGetsTheShiftedCentre)
{
    PelornTest::ScopedTestDirs dirs;
    const std::string google = "https://maps.googleapis.com/maps/api/staticmap?center=37.566500,126.978000&"
                               "size=360x360&sensor=false&zoom=16&key=" +
                               kQueryGoogleKey + "&language=";
    for (const auto& row :
         std::vector<std::pair<const char*, std::string>>{{"ko_KR.UTF-8", google + "ko"},
                                                          {"en&key=X#y", google + "en%26key%3DX%23y"},
                                                          {"fr_FR.UTF-8", google + "fr"}})
    {
        ASSERT_EQ(vconf_set_str("db/menu_widget/language", row.first), 0);
        EXPECT_EQ(BuildFor<GoogleMapHttpQueryBuilder>(126.978, 37.5665, 16), row.second) << row.first;
    }
    ASSERT_EQ(vconf_set_str("db/menu_widget/language", "pt_BR.UTF-8"), 0);
    EXPECT_EQ(BuildFor<NokiaHereMapHttpQueryBuilder>(116.397128, 39.916527, 16),
              "https://image.maps.api.here.com/mia/1.6/mapview?" + kQueryHereCredentials +
                  "&w=360&h=360&ctr=39.915123,116.390883&z=16&ml=por");
    // Here's own language codes, English for a language it has none for.
    const std::pair<const char*, std::string> hereCodes[] = {{"ar_AE.UTF-8", "ara"}, {"zh_CN.UTF-8", "chi"},
                                                              {"vi_VN.UTF-8", "vie"}, {"uk_UA.UTF-8", "ukr"},
                                                              {"ko_KR.UTF-8", "eng"}, {"en_GB.UTF-8", "eng"}};
    for (const auto& row : hereCodes)
    {
        ASSERT_EQ(vconf_set_str("db/menu_widget/language", row.first), 0);
        EXPECT_EQ(NokiaHereMapHttpQueryBuilder().GetLanguageStr(), row.second) << row.first;
    }
}

TEST(MapHttpQueryBuilder, PositionOffTheEarthGivesNoQueryForAnyProvider)
{
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    const std::pair<double, double> bad[] = {{nan, 37.5},   {126.9, nan},    {inf, 37.5},   {126.9, -inf},
                                             {126.9, 90.5}, {126.9, -90.01}, {180.5, 37.5}, {-181.0, 37.5}};
    for (const auto& position : bad)
    {
        SCOPED_TRACE(std::to_string(position.first) + ", " + std::to_string(position.second));
        GoogleMapHttpQueryBuilder google;
        AutoNaviMapHttpQueryBuilder autoNavi;
        NaverMapHttpQueryBuilder naver;
        NokiaHereMapHttpQueryBuilder here;
        for (MapHttpQueryBuilder* builder :
             std::initializer_list<MapHttpQueryBuilder*>{&google, &autoNavi, &naver, &here})
        {
            builder->SetCenter(position.first, position.second);
            EXPECT_EQ(builder->GetDataField(), "");
        }
    }
    // The edges of the map are still places.
    EXPECT_NE(BuildFor<NaverMapHttpQueryBuilder>(180.0, -90.0, 12).find("center=180.000000,-90.000000&"),
              std::string::npos);
    EXPECT_NE(BuildFor<GoogleMapHttpQueryBuilder>(-180.0, 90.0, 16).find("center=90.000000,-180.000000&"),
              std::string::npos);
}
