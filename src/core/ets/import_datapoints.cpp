/*
 * Copies the datapoint types of an import into the Datapoints.csv table. take_datapoints matches
 * each added or updated line back to its address by text and records the type under the address's
 * 16-bit value; save_imported_datapoints wraps this with loading and writing the file.
 */
#include "core/ets/import_datapoints.h"

#include <map>
#include <string>

namespace orv::ets {

int take_datapoints(const Addresses& data, const MergeResult& merged, dpt::DatapointTable& types) {
  // If an address text repeats, emplace keeps the first one.
  std::map<std::string, const GroupAddress*> by_text;
  for (const GroupAddress& a : data.addresses)
    by_text.emplace(a.address, &a);
  int changed = 0;
  for (const ImportLine& line : merged.lines) {
    if (line.outcome != Outcome::Added && line.outcome != Outcome::Updated) continue;
    const auto it = by_text.find(line.address);
    if (it == by_text.end() || !it->second->datapoint) continue;
    const Datapoint& d = *it->second->datapoint;
    // Types outside the table's numeric range are passed over, and a missing subtype (-1) is
    // stored as kNoSub.
    if (d.main < 1 || d.main > 65535 || d.sub > 65535) continue;
    const dpt::Type type{d.main, d.sub < 0 ? dpt::Type::kNoSub : d.sub};
    auto [slot, added] = types.types.emplace(it->second->value, type);
    if (added || slot->second != type) {
      slot->second = type;
      ++changed;
    }
  }
  return changed;
}

Status save_imported_datapoints(const std::filesystem::path& folder, const Addresses& data,
                                const MergeResult& merged, std::vector<std::string>& warnings) {
  auto loaded = dpt::load_datapoints(folder);
  if (!loaded) return loaded.error();
  warnings.insert(warnings.end(), loaded->warnings.begin(), loaded->warnings.end());
  // Returns without writing when no type changed.
  if (take_datapoints(data, merged, loaded->table) == 0) return std::nullopt;
  return dpt::save_datapoints(folder, loaded->table);
}

}  // namespace orv::ets
