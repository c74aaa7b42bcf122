// The floor of a catalogue scan under Windows: the plainest walk of every key
// below the desktop root, opening each key by its name below its parent,
// reading its "Creator" and enumerating its subkeys.
//
//   velkor_walk OUTFILE   walks once; writes "KEYS SECONDS" to OUTFILE: the
//                         keys seen below the root and the walk's time
#include <windows.h>

#include <cstdio>

namespace {

// The keys below key, each opened, its "Creator" read, its subkeys walked.
long Walk(HKEY key) {
  long keys = 0;
  char name[256];
  for (DWORD index = 0;; ++index) {
    DWORD size = sizeof name;
    if (RegEnumKeyExA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    HKEY sub = nullptr;
    if (RegOpenKeyExA(key, name, 0, KEY_READ, &sub) != ERROR_SUCCESS)
      continue;
    BYTE creator[8];
    DWORD creatorSize = sizeof creator;
    RegQueryValueExA(sub, "Creator", nullptr, nullptr, creator, &creatorSize);
    keys += 1 + Walk(sub);
    RegCloseKey(sub);
  }
  return keys;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2)
    return 2;
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  HKEY root = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Norvale\\Orvik Desktop", 0, KEY_READ, &root) !=
      ERROR_SUCCESS)
    return 1;
  const long keys = Walk(root);
  RegCloseKey(root);
  QueryPerformanceCounter(&end);
  std::FILE *out = std::fopen(argv[1], "w");
  if (!out)
    return 1;
  std::fprintf(out, "%ld %.9f\n", keys,
               static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart));
  return std::fclose(out) == 0 ? 0 : 1;
}
