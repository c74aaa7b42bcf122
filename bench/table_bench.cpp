// The costs of whole operations as ratios to their floors, measured in the
// same run on the same tree: a catalogue call against the plainest read of
// every key and its "Creator", the tool's export and import against the
// plainest export and import of the same keys. Natively the floors are SQL on
// the registry file itself; under Windows, a walker program and regedit.
//
// Each entry reports its floor (floor_ms), measured just before it, and its
// mean time as a multiple of that floor (ratio_to_floor). The sizes are
// those of VELKOR_BENCH_SIZES (keys, separated by commas; 1000,10000 without
// it), e.g. VELKOR_BENCH_SIZES=100000 --benchmark_filter=Table/.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench_process.h"
#include "bench_registry.h"
#include "include/velkor.h"
#include "platform/files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sqlite3.h>

#include "platform/posix/registry/registry.h"
#endif

namespace {

constexpr int32_t kConduits = 40;
constexpr uint32_t kInstallId = 77;
const char kRootKey[] = "HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop";
#ifdef _WIN32
const char kProgramSuffix[] = ".exe";
#else
const char kProgramSuffix[] = "";
#endif

enum Floor { kScanFloor, kExportFloor, kImportFloor };

// One measured operation on a tree of keys keys: its time in seconds, or -1
// when it failed. What it does before its measured part is not counted.
using Run = double (*)(int32_t keys);

struct Work {
  const char *name;
  Floor floor;
  bool (*prepare)(int32_t keys);  // once before the runs; may be null
  Run run;
};

// The time of work(), or -1 when it returns false.
template <typename F>
double Timed(F &&work) {
  const auto start = std::chrono::steady_clock::now();
  const bool ok = work();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return ok ? took.count() : -1;
}

void RemoveFile(const std::string &path) {
#ifdef _WIN32
  DeleteFileA(path.c_str());
#else
  std::remove(path.c_str());
#endif
}

const std::string &ToolPath() {
#ifdef _WIN32
  static const std::string path = bench::ProgramDirectory() + "..\\velkor.exe";
#else
  static const std::string path = bench::ProgramDirectory() + "../velkor";
#endif
  return path;
}

const std::string &LibraryPath() {
#ifdef _WIN32
  static const std::string path = bench::ProgramDirectory() + "..\\VELKOR.dll";
#else
  static const std::string path = bench::ProgramDirectory() + "../libvelkor.so";
#endif
  return path;
}

// The whole desktop root as the tool exports it, made once for each tree:
// what both imports read. The files go at exit.
const std::string &ExportedTree(int32_t keys) {
  static struct Files : std::map<int32_t, std::string> {
    ~Files() {
      for (auto &entry : *this)
        RemoveFile(entry.second);
    }
  } made;
  auto found = made.find(keys);
  if (found != made.end())
    return found->second;
  const std::string file = bench::TempFile("tree-" + std::to_string(keys) + ".reg");
  return made[keys] = bench::RunProgram(ToolPath(), {"export", file}) == 0 ? file : std::string();
}

// Runs a program of the benchmarks beside this one, which writes "NUMBER
// SECONDS" to the file named last on its command line: the seconds it
// measured itself, or -1 when it failed.
double ProbeSeconds(const std::string &program, std::vector<std::string> arguments, long *number) {
  const std::string out = bench::TempFile(program + ".txt");
  arguments.push_back(out);
  RemoveFile(out);
  if (bench::RunProgram(bench::ProgramDirectory() + program + kProgramSuffix, arguments) != 0)
    return -1;
  double seconds = -1;
  if (std::FILE *in = std::fopen(out.c_str(), "r")) {
    if (std::fscanf(in, "%ld %lf", number, &seconds) != 2)
      seconds = -1;
    std::fclose(in);
  }
  RemoveFile(out);
  return seconds;
}

// The library loaded in a fresh process, and its first call.
double LoadLibraryAndCall(int32_t) {
  long count = -1;
  const double seconds = ProbeSeconds("velkor_load", {LibraryPath()}, &count);
  return count == kConduits ? seconds : -1;
}

#ifdef _WIN32

// The walker's own time of one walk; the keys it met must be all of them.
double ScanFloor(int32_t keys) {
  long seen = 0;
  const double seconds = ProbeSeconds("velkor_walk", {}, &seen);
  return seen >= keys ? seconds : -1;
}

double ExportFloor(int32_t) {
  const std::string file = bench::TempFile("regedit.reg");
  const double seconds = Timed([&] { return bench::RunProgram("regedit.exe", {"/E", file, kRootKey}) == 0; });
  RemoveFile(file);
  return seconds;
}

// An import into an empty desktop root.
void ForgetTree() {
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Norvale\\Orvik Desktop");
}

double ImportFloor(int32_t keys) {
  const std::string &file = ExportedTree(keys);
  if (file.empty())
    return -1;
  ForgetTree();
  return Timed([&] { return bench::RunProgram("regedit.exe", {"/S", file}) == 0; });
}

double ToolImport(int32_t keys) {
  const std::string &file = ExportedTree(keys);
  if (file.empty())
    return -1;
  ForgetTree();
  return Timed([&] { return bench::RunProgram(ToolPath(), {"import", file}) == 0; });
}

#else

// The desktop root's row, found by the names of its path, and every key
// below it with its path, starting from the root's path start.
std::string TreeQuery(const std::string &start, const char *select) {
  return "WITH RECURSIVE"
         " root(id, depth) AS (SELECT 1, 0 UNION ALL SELECT k.id, root.depth + 1 FROM keys k JOIN root"
         "  ON k.parent = root.id AND k.name = CASE root.depth WHEN 0 THEN CAST('Software' AS BLOB)"
         "  WHEN 1 THEN CAST('Norvale' AS BLOB) WHEN 2 THEN CAST('Orvik Desktop' AS BLOB) END),"
         " tree(id, path) AS (" +
         start +
         "  UNION ALL SELECT k.id, tree.path || CAST('\\' AS BLOB) || k.name FROM keys k"
         "  JOIN tree ON k.parent = tree.id) " +
         select;
}

// Every key's path below the root and its "Creator".
const std::string kScanQuery =
    TreeQuery("SELECT k.id, k.name FROM keys k JOIN root ON k.parent = root.id AND root.depth = 3",
              "SELECT tree.path, v.data FROM tree LEFT JOIN vals v ON v.key = tree.id AND v.name = "
              "CAST('Creator' AS BLOB)");

// The rows of an export: the root and every key below it by full path, each
// with every value.
const std::string kExportQuery =
    TreeQuery(std::string("SELECT id, CAST('") + kRootKey + "' AS BLOB) FROM root WHERE depth = 3",
              "SELECT tree.path, v.name, v.type, v.data FROM tree LEFT JOIN vals v ON v.key = tree.id");

// The registry file open read-only beside the library's own connection.
class ReadConnection {
 public:
  ~ReadConnection() { Close(); }
  // The statement of query on the present file, ready to step; null when the
  // file does not open.
  sqlite3_stmt *Statement(const std::string &query) {
    const std::string path = plat::posix::RegistryPath();
    if (path != path_) {
      Close();
      if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return nullptr;
      path_ = path;
    }
    sqlite3_stmt *&stmt = statements_[query];
    if (!stmt && sqlite3_prepare_v2(db_, query.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
      return nullptr;
    return stmt;
  }

 private:
  void Close() {
    for (auto &entry : statements_)
      sqlite3_finalize(entry.second);
    statements_.clear();
    sqlite3_close(db_);
    db_ = nullptr;
    path_.clear();
  }
  sqlite3 *db_ = nullptr;
  std::string path_;
  std::map<std::string, sqlite3_stmt *> statements_;
};

ReadConnection &Reader() {
  static ReadConnection reader;
  return reader;
}

// Steps query through every row, touching each column: at least rows rows.
double QueryFloor(const std::string &query, int32_t rows) {
  sqlite3_stmt *stmt = Reader().Statement(query);
  if (!stmt)
    return -1;
  int32_t seen = 0;
  const double seconds = Timed([&] {
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      for (int column = sqlite3_column_count(stmt); column-- > 0;)
        benchmark::DoNotOptimize(sqlite3_column_blob(stmt, column));
      ++seen;
    }
    return rc == SQLITE_DONE;
  });
  sqlite3_reset(stmt);
  return seen >= rows ? seconds : -1;
}

double ScanFloor(int32_t keys) {
  return QueryFloor(kScanQuery, keys);
}
double ExportFloor(int32_t keys) {
  return QueryFloor(kExportQuery, keys + 1);
}

// The registry file's schema and rows, copied once per file, for an import
// of the same rows into a new file.
struct Rows {
  std::string path;
  std::vector<std::string> schema;
  struct Table {
    std::string insert;
    int columns = 0;
    std::vector<sqlite3_value *> cells;
  };
  Table tables[2];

  ~Rows() { Clear(); }
  void Clear() {
    schema.clear();
    for (Table &table : tables) {
      for (sqlite3_value *cell : table.cells)
        sqlite3_value_free(cell);
      table = Table();
    }
  }
  bool Load() {
    Clear();
    path = plat::posix::RegistryPath();
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    ok = ok && Each(db, "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%'",
                    [&](sqlite3_stmt *stmt) {
                      schema.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
                    });
    const char *names[] = {"keys", "vals"};
    for (int i = 0; ok && i < 2; ++i) {
      Table &table = tables[i];
      ok = Each(db, (std::string("SELECT * FROM ") + names[i]).c_str(), [&](sqlite3_stmt *stmt) {
        table.columns = sqlite3_column_count(stmt);
        for (int column = 0; column < table.columns; ++column)
          table.cells.push_back(sqlite3_value_dup(sqlite3_column_value(stmt, column)));
      });
      table.insert = std::string("INSERT INTO ") + names[i] + " VALUES (?";
      for (int column = 1; column < table.columns; ++column)
        table.insert += ", ?";
      table.insert += ")";
    }
    sqlite3_close(db);
    if (!ok)
      path.clear();
    return ok;
  }
  template <typename F>
  static bool Each(sqlite3 *db, const char *sql, F &&row) {
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      row(stmt);
      rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
  }
};

void RemoveDatabase(const std::string &path) {
  for (const char *suffix : {"", "-wal", "-shm"})
    RemoveFile(path + suffix);
}

// A new file with the registry's schema and rows, in one transaction of
// prepared inserts, as the library's connection is set up.
double ImportFloor(int32_t) {
  static Rows rows;
  if (rows.path != plat::posix::RegistryPath() && !rows.Load())
    return -1;
  const std::string target = bench::TempFile("floor-import.db");
  RemoveDatabase(target);
  sqlite3 *db = nullptr;
  const double seconds = Timed([&] {
    bool ok = sqlite3_open(target.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; BEGIN IMMEDIATE",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
    for (const std::string &sql : rows.schema)
      ok = ok && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    for (const Rows::Table &table : rows.tables) {
      sqlite3_stmt *insert = nullptr;
      ok = ok && sqlite3_prepare_v2(db, table.insert.c_str(), -1, &insert, nullptr) == SQLITE_OK;
      for (size_t cell = 0; ok && cell < table.cells.size(); cell += static_cast<size_t>(table.columns)) {
        for (int column = 0; column < table.columns; ++column)
          sqlite3_bind_value(insert, column + 1, table.cells[cell + static_cast<size_t>(column)]);
        ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
      }
      sqlite3_finalize(insert);
    }
    return ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  });
  sqlite3_close(db);
  RemoveDatabase(target);
  return seconds;
}

// An import into a new registry file.
double ToolImport(int32_t keys) {
  const std::string &file = ExportedTree(keys);
  if (file.empty())
    return -1;
  const std::string target = bench::TempFile("tool-import.db");
  RemoveDatabase(target);
  const double seconds = Timed([&] {
    return bench::RunProgram(ToolPath(), {"--registry", target, "import", file}) == 0;
  });
  RemoveDatabase(target);
  return seconds;
}

#endif

double ToolExport(int32_t) {
  const std::string file = bench::TempFile("tool.reg");
  const double seconds = Timed([&] { return bench::RunProgram(ToolPath(), {"export", file}) == 0; });
  RemoveFile(file);
  return seconds;
}

// Empty factory files beside the program, for the restore to find.
bool MakeFactoryFiles(int32_t) {
  static const char *const kFactoryFiles[] = {
      "kvla20.dll",  "kvlcn20.dll", "pren20.dll",   "prncn30.dll",    "wost20.dll", "wstcn20.dll",
      "gabi20.dll",  "gabcn30.dll", "tupcn20.dll",  "Tupolarn.exe",   "rimo20.dll", "Sajoxer.exe",
      "hulcn20.dll", "qzt20.dll",   "SajoXerN.dll", "GlintSignal.dll"};
  char name[300];
  if (plat::ModuleFileName(plat::LibraryModule(), name, sizeof name) == 0)
    return false;
  std::string directory = name;
  directory.erase(directory.rfind('\\') + 1);
#ifndef _WIN32
  std::replace(directory.begin(), directory.end(), '\\', '/');
#endif
  for (const char *file : kFactoryFiles) {
    std::FILE *made = std::fopen((directory + file).c_str(), "ab");
    if (!made)
      return false;
    std::fclose(made);
  }
  return true;
}

// An install conduit for ImGetMask to find.
bool RegisterInstallConduit(int32_t) {
  uint32_t mask = 0;
  return ImGetMask(kInstallId, &mask) == 0 ||
         ImRegister(InstallConduitRecord{"dir", "ext", 3, "module.dll", kInstallId, "name"}) == 0;
}

// The floors, in the order of Floor.
const Work kFloors[] = {
    {"Floor/scan", kScanFloor, nullptr, ScanFloor},
    {"Floor/export", kExportFloor, nullptr, ExportFloor},
    {"Floor/import", kImportFloor, nullptr, ImportFloor},
};

// After the floors, in this order for each size: the restores last, as they
// change the tree (the import leaves it as it found it).
const Work kWorks[] = {
    {"GetConduitCount/repeated", kScanFloor, nullptr,
     [](int32_t) { return Timed([] { return VkGetConduitCount() == kConduits; }); }},
    {"ImGetMask", kScanFloor, RegisterInstallConduit,
     [](int32_t) {
       uint32_t mask = 0;
       return Timed([&] { return ImGetMask(kInstallId, &mask) == 0 && mask == 3; });
     }},
    {"InstallRemove", kScanFloor, nullptr,
     [](int32_t) {
       return Timed(
           [] { return VkInstallCreator("zzzz", 0) == 0 && VkRemoveConduitByCreatorID("zzzz") == 1; });
     }},
    {"LibraryLoad", kScanFloor, nullptr, LoadLibraryAndCall},
    {"Export", kExportFloor, nullptr, ToolExport},
    {"Import", kImportFloor, nullptr, ToolImport},
    {"Restore/full", kScanFloor, MakeFactoryFiles,
     [](int32_t) { return Timed([] { return VkRestoreZentrelSettings(1) == 0; }); }},
    {"Restore/repair", kScanFloor, MakeFactoryFiles,
     [](int32_t) { return Timed([] { return VkRestoreZentrelSettings(0) == 0; }); }},
};

double Median(std::vector<double> times) {
  std::nth_element(times.begin(), times.begin() + static_cast<long>(times.size() / 2), times.end());
  return times[times.size() / 2];
}

// The median time of a floor on the tree as the work is about to find it,
// measured just before the work so that both see the same load of the
// machine, and not between the work's runs, which disturb the caches: at
// least three runs and a fifth of a second, after a first run that warms the
// caches. -1 when it failed.
double FloorSeconds(Run floor, int32_t keys) {
  if (floor(keys) < 0)
    return -1;
  std::vector<double> times;
  double total = 0;
  while (times.size() < 3 || (total < 0.2 && times.size() < 50)) {
    const double seconds = floor(keys);
    if (seconds < 0)
      return -1;
    times.push_back(seconds);
    total += seconds;
  }
  return Median(times);
}

void Measure(benchmark::State &state, const Work *work, int32_t keys) {
  bench::UseRegistry(keys, kConduits);
  if (work->prepare && !work->prepare(keys)) {
    state.SkipWithError("the set-up failed");
    return;
  }
  const double floor = FloorSeconds(kFloors[work->floor].run, keys);
  if (floor < 0) {
    state.SkipWithError((std::string(kFloors[work->floor].name) + " failed").c_str());
    return;
  }
  double total = 0;
  for (auto _ : state) {
    const double seconds = work->run(keys);
    if (seconds < 0) {
      state.SkipWithError("the operation failed");
      return;
    }
    state.SetIterationTime(seconds);
    total += seconds;
  }
  state.counters["keys"] = keys;
  state.counters["floor_ms"] = floor * 1e3;
  state.counters["ratio_to_floor"] = total / static_cast<double>(state.iterations()) / floor;
}

std::vector<int32_t> Sizes() {
  const char *listed = std::getenv("VELKOR_BENCH_SIZES");
  std::string text = listed && *listed ? listed : "1000,10000";
  std::vector<int32_t> sizes;
  for (size_t at = 0; at < text.size();) {
    size_t end = std::min(text.find(',', at), text.size());
    if (int32_t keys = std::atoi(text.substr(at, end - at).c_str()); keys > kConduits)
      sizes.push_back(keys);
    at = end + 1;
  }
  return sizes;
}

// Every entry of one size before those of the next: each tree is made once.
const bool registered = [] {
  for (int32_t keys : Sizes()) {
    auto add = [keys](const Work &work) {
      const std::string name = std::string("Table/") + work.name + "/keys:" + std::to_string(keys);
      benchmark::RegisterBenchmark(name.c_str(), Measure, &work, keys)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    };
    std::for_each(std::begin(kFloors), std::end(kFloors), add);
    std::for_each(std::begin(kWorks), std::end(kWorks), add);
  }
  return true;
}();

}  // namespace
