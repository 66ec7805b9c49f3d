/*
 * Joins folder and file name directly, without adding a separator.
 */
#include "devtools/asset_bundle_data.h"

#include "library/net/download_manager.h"

std::string AssetBundleData::localUrl() const { return "file://" + zB::Net::DownloadManager::DIR() + assetBundleName; }
