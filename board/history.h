#pragma once
// The undo history of the editing session: one step per change of the scheme, each holding the
// difference between the scheme before and after it (the exclusive-or of their byte images,
// deflated) and the selection before and after it (SelectPin and the state bytes PinSt). Undo and
// redo walk the steps; a new step drops the ones that could have been redone. The oldest steps
// give way beyond kHistorySteps steps or kHistoryBytes bytes.
//
// The shell marks the state before each command and commits afterwards; a command that changed
// no pad, track or detail leaves no step (a change of the selection alone is no step). The
// history also keeps the scheme of the last load or save, to tell whether there is unsaved work.
// This module never draws; the history lives in bd.hist and is written only here.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct Scheme;

constexpr size_t kHistorySteps = 4000;
constexpr size_t kHistoryBytes = 64u << 20;

struct HistoryStep {
  std::vector<uint8_t> diff;                 // deflated XOR of the scheme images
  std::vector<uint8_t> selBefore, selAfter;  // deflated selection images
  uint32_t afterSum = 0;                     // checksum of the scheme image after the step
  std::string what;                          // what the step did, code page 866
  size_t Bytes() const { return diff.size() + selBefore.size() + selAfter.size() + what.size(); }
};

struct History {
  std::deque<HistoryStep> steps;  // oldest first
  size_t done = 0;                // steps[0 .. done) can be undone, steps[done ..) redone
  size_t bytes = 0;               // the sum of the steps' Bytes()
  std::vector<uint8_t> mark, markSel;  // the scheme and the selection at the last mark
  uint64_t markRevision = 0;           // the scheme's revision when `mark` was taken
  std::vector<uint8_t> saved;          // the scheme image at the last load or save
  uint64_t savedRevision = 0;
};

// The byte image of a scheme: every record of the three arrays, field by field (no padding).
std::vector<uint8_t> SchemeImage(const Scheme& s);

// An empty history; the scheme as it is now counts as saved (after loading).
void HistoryClear();
// The scheme as it is now counts as saved (after a successful save); the steps stay.
void HistorySaved();
// True when the scheme differs from the one of the last HistoryClear or HistorySaved (its revision
// moved and its records differ).
bool SchemeUnsaved();

// Remembers the scheme and the selection before a command.
void HistoryMark();
// After the command: when the scheme differs from the mark, a step named `what` (code page 866)
// is added and the redo steps are dropped; true then. The mark is moved to the present state.
bool HistoryCommit(const std::string& what);

// Puts the scheme and the selection back as they were before the last step done (Undo) or
// re-applies the next step undone (Redo); `what` gets the step's name. false, with nothing
// changed, when there is no such step. The mark is moved to the state reached.
bool Undo(std::string& what);
bool Redo(std::string& what);

size_t UndoSteps();
size_t RedoSteps();
size_t HistoryBytes();
