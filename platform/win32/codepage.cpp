// Multibyte routines on Windows: msvcrt's own _mbs* functions, in the code
// page named by VELKOR_CODEPAGE when it is set.
#include <mbctype.h>
#include <mbstring.h>

#include <cstdlib>
#include <cstring>

#include "../codepage.h"

namespace {

bool chosen = false;
int processCodePage = 0;  // msvcrt's code page before any choice of ours

void Choose() {
  if (!chosen)
    plat::ReloadCodePage();
}

const unsigned char *U(const char *s) {
  return reinterpret_cast<const unsigned char *>(s);
}

// msvcrt steps over a lead byte and the byte after it even when that byte is
// the terminator, and reads on past the string. A text that ends in a lone
// lead byte is therefore handed over as a copy with a second terminator.
class Padded {
 public:
  explicit Padded(const char *s) : source_(s) {
    size_t i = 0;
    bool lone = false;
    while (s[i]) {
      if (_ismbblead(static_cast<unsigned char>(s[i]))) {
        if (!s[i + 1]) {
          lone = true;
          ++i;
          break;
        }
        i += 2;
      } else {
        ++i;
      }
    }
    length_ = i;
    if (!lone) {
      data_ = const_cast<char *>(s);
      return;
    }
    data_ = length_ + 2 <= sizeof local_ ? local_ : static_cast<char *>(std::malloc(length_ + 2));
    if (data_) {
      std::memcpy(data_, s, length_ + 1);
      data_[length_ + 1] = '\0';
    }
  }
  ~Padded() {
    if (data_ != local_ && data_ != source_)
      std::free(data_);
  }
  Padded(const Padded &) = delete;
  Padded &operator=(const Padded &) = delete;

  bool Ok() const { return data_ != nullptr; }
  unsigned char *Data() { return reinterpret_cast<unsigned char *>(data_); }
  bool Copied() const { return data_ != source_; }
  size_t Length() const { return length_; }
  // A position in the copy as the same position in the source (the second
  // terminator counts as the first).
  const char *Back(const unsigned char *p) const {
    if (!p)
      return nullptr;
    size_t offset = static_cast<size_t>(reinterpret_cast<const char *>(p) - data_);
    return source_ + (offset > length_ ? length_ : offset);
  }

 private:
  const char *source_;
  char *data_ = nullptr;
  size_t length_ = 0;
  char local_[512];
};

int Sign(int v) {
  return v < 0 ? -1 : v > 0 ? 1 : 0;
}

template <class Convert>
void InPlace(char *s, Convert convert) {
  Padded padded(s);
  if (!padded.Ok())
    return;
  convert(padded.Data());
  if (padded.Copied())
    std::memcpy(s, padded.Data(), padded.Length());
}

}  // namespace

namespace plat {

int CodePage() {
  Choose();
  return _getmbcp();
}

void ReloadCodePage() {
  if (!chosen) {
    chosen = true;
    processCodePage = _getmbcp();
  }
  const char *name = std::getenv("VELKOR_CODEPAGE");
  int page = name ? std::atoi(name) : 0;
  if (page <= 0 || _setmbcp(page) != 0)
    _setmbcp(processCodePage);
}

int MbsCmp(const char *a, const char *b) {
  Choose();
  Padded pa(a), pb(b);
  if (!pa.Ok() || !pb.Ok())
    return Sign(std::strcmp(a, b));
  return _mbscmp(pa.Data(), pb.Data());
}

int MbsICmp(const char *a, const char *b) {
  Choose();
  Padded pa(a), pb(b);
  if (!pa.Ok() || !pb.Ok())
    return Sign(std::strcmp(a, b));
  return _mbsicmp(pa.Data(), pb.Data());
}

void MbsUpr(char *s) {
  Choose();
  InPlace(s, [](unsigned char *p) { _mbsupr(p); });
}

void MbsLwr(char *s) {
  Choose();
  InPlace(s, [](unsigned char *p) { _mbslwr(p); });
}

void MbsRev(char *s) {
  Choose();
  _mbsrev(reinterpret_cast<unsigned char *>(s));
}

const char *MbsStr(const char *s, const char *sub) {
  Choose();
  return reinterpret_cast<const char *>(_mbsstr(U(s), U(sub)));
}

const char *MbsChr(const char *s, unsigned int c) {
  Choose();
  Padded padded(s);
  return padded.Ok() ? padded.Back(_mbschr(padded.Data(), c)) : nullptr;
}

const char *MbsRChr(const char *s, unsigned int c) {
  Choose();
  Padded padded(s);
  return padded.Ok() ? padded.Back(_mbsrchr(padded.Data(), c)) : nullptr;
}

size_t MbsSpn(const char *s, const char *set) {
  Choose();
  return _mbsspn(U(s), U(set));
}

size_t MbsCSpn(const char *s, const char *set) {
  Choose();
  return _mbscspn(U(s), U(set));
}

const char *MbsPBrk(const char *s, const char *set) {
  Choose();
  Padded ps(s), pset(set);
  if (!ps.Ok() || !pset.Ok())
    return nullptr;
  return ps.Back(_mbspbrk(ps.Data(), pset.Data()));
}

bool IsLeadByte(unsigned char c) {
  Choose();
  return _ismbblead(c) != 0;
}

const char *MbsInc(const char *s) {
  Choose();
  const char *next = reinterpret_cast<const char *>(_mbsinc(U(s)));
  return next > s + 1 && !s[1] ? s + 1 : next;
}

unsigned int MbsNextC(const char *s) {
  Choose();
  return _mbsnextc(U(s));
}

bool IsMbcSpace(unsigned int c) {
  Choose();
  return _ismbcspace(c) != 0;
}

}  // namespace plat
