#pragma once
// Zb.Scenes.LoadPrefab: a scene parameter object that also lists the object templates its scene
// wants created (PrefabHelper.LoadPrefab creates them).
#include <string>
#include <vector>

namespace Zb::Scenes {

struct PrefabInfo {
  // None: left unmerged; All: merged with every other All object of the list; Alone: merged by itself.
  enum class MergeType { None = 0, All = 1, Alone = 2 };

  std::string path;        // resource path of the template
  std::string name;        // object name of the copy
  std::string parentName;  // scene object the copy is attached to
  MergeType mergeType = MergeType::None;
};

class LoadPrefab {
 public:
  virtual ~LoadPrefab() = default;
  virtual std::vector<PrefabInfo> GetPrefabsToLoad() const = 0;
};

}  // namespace Zb::Scenes
