// The floor a catalogue scan is measured against natively: every key's path
// below the desktop root and its "Creator", read by one recursive query of
// the registry's own database.
#ifndef _WIN32
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstring>

#include "bench_registry.h"
#include "include/velkor.h"
#include "platform/posix/registry_file.h"

namespace {

// The rows of the keys "Software", "Norvale", "Orvik Desktop" from the hive.
const char kTree[] =
    "WITH RECURSIVE"
    " root(id, depth) AS (SELECT 1, 0 UNION ALL SELECT k.id, root.depth + 1 FROM keys k JOIN root"
    "   ON k.parent = root.id AND k.name = CASE root.depth WHEN 0 THEN CAST('Software' AS BLOB)"
    "   WHEN 1 THEN CAST('Norvale' AS BLOB) WHEN 2 THEN CAST('Orvik Desktop' AS BLOB) END),"
    " tree(id, path) AS (SELECT k.id, k.name FROM keys k JOIN root ON k.parent = root.id AND root.depth = 3"
    "   UNION ALL SELECT k.id, tree.path || CAST('\\' AS BLOB) || k.name FROM keys k JOIN tree ON k.parent = "
    "tree.id)"
    " SELECT tree.path, v.data FROM tree LEFT JOIN vals v ON v.key = tree.id AND v.name = CAST('Creator' AS "
    "BLOB)";

void BM_RecursiveQueryOfPathsAndCreators(benchmark::State &state) {
  bench::UseRegistry(static_cast<int32_t>(state.range(0)), 40);
  VkGetConduitCount();  // the file made and in its present shape
  sqlite3 *db = nullptr;
  if (sqlite3_open_v2(plat::posix::RegistryPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    state.SkipWithError("registry file does not open");
    sqlite3_close(db);
    return;
  }
  sqlite3_stmt *stmt = nullptr;
  if (sqlite3_prepare_v2(db, kTree, -1, &stmt, nullptr) != SQLITE_OK) {
    state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_close(db);
    return;
  }
  int64_t rows = 0;
  for (auto _ : state) {
    rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      benchmark::DoNotOptimize(sqlite3_column_blob(stmt, 0));
      ++rows;
    }
    sqlite3_reset(stmt);
  }
  if (rows != state.range(0))
    state.SkipWithError("the query did not meet every key");
  state.counters["keys"] = static_cast<double>(rows);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}
BENCHMARK(BM_RecursiveQueryOfPathsAndCreators)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
#endif
