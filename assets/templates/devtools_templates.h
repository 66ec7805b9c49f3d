#pragma once
// Resources of the developer tools: the "AssetBundleLoader" template (the loader with an empty
// record list) and the "Jsons/Props" text resource (a JSON array of goods records). Scenes and
// tests call RegisterDevtoolsTemplates before the first use; registering again is harmless.
namespace assets {

void RegisterDevtoolsTemplates();

}  // namespace assets
