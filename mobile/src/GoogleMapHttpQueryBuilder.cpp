#include "GoogleMapHttpQueryBuilder.h"

#include "OrzLog.h"
#include "SystemUtil.h"

namespace NSPelorn
{
namespace
{
const char kGoogleApiKey[] = "AIzaI5nAVC92_1c79pxsujq9CP5T2KMG7Zrq36a";
}

GoogleMapHttpQueryBuilder::GoogleMapHttpQueryBuilder()
    : MapHttpQueryBuilder(0, 21), mBaseUrl("https://maps.googleapis.com/maps/api/staticmap?"),
      mQueryTemplate("center=%centerStr&size=%sizeWStrx%sizeHStr&sensor=false&zoom=%zoomStr&key=%keyStr&language=%"
                     "langStr")
{
}

GoogleMapHttpQueryBuilder::~GoogleMapHttpQueryBuilder()
{
}

std::string GoogleMapHttpQueryBuilder::GetBaseUrl()
{
    return mBaseUrl;
}

std::string GoogleMapHttpQueryBuilder::GetApiKey()
{
    return std::string(kGoogleApiKey);
}

std::string GoogleMapHttpQueryBuilder::GetDataField()
{
    std::string query = mQueryTemplate;

    std::string apiKeyStr = GetApiKey();
    RETV_IF(apiKeyStr.empty(), std::string());
    ReplaceFirst(query, "%keyStr", apiKeyStr);

    // Logs its own failed check.
    if (!FillSizeCenterZoom(query, "%sizeWStr", "%sizeHStr", "%centerStr", CenterOrder::LATITUDE_FIRST))
        return std::string();

    NSORZCommon::SystemUtil systemUtil;
    // The language comes from a setting anyone can write: it must stay one value.
    ReplaceFirst(query, "%langStr", EncodeQueryValue(systemUtil.GetCurrentSystemLangStr()));
    return query;
}
} // namespace NSPelorn
