// The damaged files that the reliability tests read: the shared hostile folder's and the
// repository's own AdPlug crash inputs (tests/data/adplug-crashes, each named with the
// extension it was found under).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The files of `folder` but its README, in name order; none when it does not exist.
std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder);

// The shared hostile files, then the repository's crash inputs. Without the shared folder,
// only the repository's (and `*missing` says where it was looked for); a test fails on that
// itself when OPALSONG_REQUIRE_CORPUS=1.
std::vector<std::filesystem::path> DamagedFiles(std::string* missing);

// The arguments that make the extensions left unclaimed by default (mid, s3m, m) claimed too,
// so that each file reaches its loader.
std::vector<std::string> ClaimEveryExtension();
