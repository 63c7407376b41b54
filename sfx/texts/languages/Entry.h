#pragma once
// One string of a language's table: its name (as in Blob.h's tables, to
// check the order) and its UTF-8 text. Every table lists Blob.h's strings
// in Blob.h's order; Translations.cpp checks it when it compiles.
namespace sfxwords::tables {

struct Entry {
  const char* name;
  const char* text;
};

}  // namespace sfxwords::tables
