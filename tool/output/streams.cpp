/*
 * Keeps standard output in memory as an ordered list of text and byte pieces until a finish, flush
 * or abandon writes them. Text gathers in a stream and moves to the list when bytes follow or
 * writing starts.
 */
#include "tool/output/streams.h"

#include <sstream>
#include <vector>

#include "tool/output/failure.h"
#include "tool/system/os.h"

namespace tool {
namespace {

struct Piece {
  bool bytes;
  std::string data;
};

std::ostringstream &Text() {
  static std::ostringstream text;
  return text;
}

std::vector<Piece> &Pieces() {
  static std::vector<Piece> pieces;
  return pieces;
}

void TakeText() {
  std::string text = Text().str();
  if (!text.empty())
    Pieces().push_back({false, std::move(text)});
  Text().str("");
}

bool WriteAll(std::string *reason) {
  TakeText();
  std::vector<Piece> pieces;
  // The list is emptied before writing, so after a failed write a later call does not send the
  // same pieces again.
  pieces.swap(Pieces());
  for (const Piece &piece : pieces)
    if (!WriteStream(Stream::kOut, piece.data, piece.bytes, reason))
      return false;
  return true;
}

}  // namespace

std::ostream &Out() {
  return Text();
}

void OutBytes(const std::string &bytes) {
  // Text printed earlier must enter the list first, or these bytes would come out ahead of it.
  TakeText();
  Pieces().push_back({true, bytes});
}

void FinishOutput() {
  std::string reason;
  if (!WriteAll(&reason) || !CloseStandardOutput(&reason))
    Refuse("cannot write standard output: " + reason);
}

void AbandonOutput() {
  std::string reason;
  WriteAll(&reason);
}

void FlushOutput() {
  std::string reason;
  if (!WriteAll(&reason))
    Refuse("cannot write standard output: " + reason);
}

bool OutputEmpty() {
  return Pieces().empty() && Text().tellp() <= 0;
}

void DiscardOutput() {
  // Both stores are cleared: text not yet moved to the list would otherwise survive.
  Text().str("");
  Pieces().clear();
}

void ErrorLine(const std::string &text) {
  std::string reason;
  WriteStream(Stream::kErr, text + "\n", false, &reason);
}

}  // namespace tool
