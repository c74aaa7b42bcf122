// The library's growable text: a NUL-terminated ANSI string in a movable
// memory block that stays locked for the object's life. Lengths and offsets
// are in bytes; comparisons, case conversions, searches and spans follow the
// multibyte routines of the ANSI code page.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "platform/memory.h"
#include "platform/module.h"

// Results of the operations that report one.
enum : int32_t {
  TEXT_OK = 0,
  TEXT_ERR_NO_MEMORY = -501,    // a block could not be allocated or reallocated
  TEXT_ERR_LOCK_FAILED = -502,  // a new block could not be locked
};

class TextBuffer {
 public:
  TextBuffer();                             // empty, with a 256-byte block
  explicit TextBuffer(const char *source);  // copy of source (null allowed)
  TextBuffer(const TextBuffer &other);
  explicit TextBuffer(int32_t size);                   // empty, with a block of max(size, 256)
  TextBuffer &operator=(const TextBuffer &) = delete;  // use SetText

  // The longest block an object reserves room for.
  static constexpr int32_t kLargest = INT32_MAX - 64;

  // The table of virtual operations, in this order.
  virtual ~TextBuffer();
  virtual int32_t Reserve(int32_t n);
  virtual int32_t Allocate(int32_t n);
  virtual int32_t Assign(const char *source);
  virtual int32_t AssignText(const TextBuffer &other);
  virtual int32_t CopyText(const TextBuffer &other);
  virtual void Release(int32_t flag);
  virtual int32_t Resize(int32_t n);
  virtual int32_t Append(const char *tail);
  virtual int32_t Concatenate(const char *a, const char *b);
  virtual void FormatV(const char *format, va_list args);
  virtual int32_t Length() const;
  virtual int32_t GetLength() const;
  virtual char GetAt(int32_t index) const;
  virtual char CharAt(int32_t index) const;
  virtual int32_t SetAt(int32_t index, char c);
  virtual TextBuffer Mid(int32_t start, int32_t count) const;
  virtual plat::ModuleHandle GetInstance() const;
  virtual void SetInstance(plat::ModuleHandle module);
  virtual int32_t Size() const;
  // Room for n bytes of direct writing; nullptr when the block cannot grow
  // to n (then nothing has changed). n <= 0 only returns the text.
  virtual char *GetBuffer(int32_t n);
  virtual void ReleaseBuffer(int32_t cut);
  // The text pointer, or nullptr when room for n bytes cannot be had.
  virtual char *SetLength(int32_t n);
  virtual void Noop();
  virtual TextBuffer Left(int32_t count) const;
  virtual TextBuffer Right(int32_t count) const;
  virtual TextBuffer &SetChar(char c);
  virtual TextBuffer &SetText(const TextBuffer &other);
  virtual TextBuffer &SetString(const char *source);
  virtual TextBuffer &AppendChar(char c);
  virtual TextBuffer &AppendString(const char *tail);
  virtual TextBuffer &AppendText(const TextBuffer &other);
  virtual int32_t CompareText(const TextBuffer &other) const;
  virtual int32_t Compare(const char *other) const;
  virtual int32_t CompareNoCase(const char *other) const;
  virtual TextBuffer SpanIncluding(const char *set) const;
  virtual TextBuffer SpanExcluding(const char *set) const;
  virtual void MakeUpper();
  virtual void MakeLower();
  virtual void MakeReverse();
  virtual void TrimRight();
  virtual void TrimRightChar(char c);
  virtual void TrimRightSet(const char *set);
  virtual void TrimLeftSet(const char *set);
  virtual void TrimLeftChar(char c);
  virtual void TrimLeft();
  virtual TextBuffer SplitFirstWord();
  virtual int32_t Find(const char *sub) const;
  virtual int32_t FindChar(char c) const;
  virtual int32_t FindText(const TextBuffer &other) const;
  virtual int32_t IndexOfChar(char c) const;
  virtual int32_t IndexOfText(const TextBuffer &other) const;
  virtual int32_t ReverseFind(char c) const;
  virtual int32_t FindOneOf(const char *set) const;
  virtual int32_t LoadResourceString(uint32_t id);
  virtual int32_t IsEmpty() const;
  virtual void Empty();

  // Read freely; changed only by the operations above. Every object starts
  // without a block.
  int32_t capacity = 0;                   // bytes in block; 0 without one
  char *text = SharedEmpty();             // into the locked block, or the shared empty text
  plat::MemHandle block = nullptr;        // the owned block, or null
  plat::ModuleHandle instance = nullptr;  // module of LoadResourceString; null: the library's

 private:
  // The text of every object without a block; never written.
  static char *SharedEmpty();

  TextBuffer(const char *source, int32_t count);  // copy of count bytes of source
};

// a followed by b.
TextBuffer Concat(const TextBuffer &a, const char *b);
