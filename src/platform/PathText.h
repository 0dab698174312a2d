#pragma once
// Path strings taken apart and put in standard form, lexically: nothing here touches the disk, so a
// link keeps its own name.
#include <string>
#include <string_view>

namespace sorvana::platform::path {

// "." and empty pieces dropped, ".." takes away the piece before it (never climbing above "/"),
// no trailing slash: "/Library/Audio/../../etc/x/" -> "/etc/x". A relative path stays relative.
std::string standardized(std::string_view path);

// `path` made absolute against the current folder, then standardised.
std::string absolute(std::string_view path);

// `name` put inside `folder`, with one slash between: ("/a/", "b") and ("/a", "b") -> "/a/b".
std::string joined(std::string_view folder, std::string_view name);

// The last piece: "/a/b.vst3" -> "b.vst3"; the whole text when it has no slash.
std::string_view lastComponent(std::string_view path);

// The folder that holds the path: "/a/b" -> "/a", "/a" -> "/", "a" -> "".
std::string_view parent(std::string_view path);

// The extension of the last piece without its dot: "/a/X.vst3" -> "vst3"; "" for ".hidden" or "a".
std::string_view extension(std::string_view path);

// The last piece without its extension: "/a/X.vst3" -> "X".
std::string_view stem(std::string_view path);

// `path` is `folder` itself or lies inside it; byte comparison.
bool isSameOrInside(std::string_view path, std::string_view folder);

}  // namespace sorvana::platform::path
