#pragma once

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace mirl::cli {

inline constexpr const char* applicationBundleIdentifier = "com.quorvant.mirl";

// Thrown where "--help" asks for the help text in the middle of parsing: the
// entry prints it and ends with status 0, whatever was parsed before.
struct HelpRequested {};

std::string_view helpText();

// Runs one command (the process arguments without the program name) and
// returns the exit status: 0, 1 on failure, 128 + signal after an interruption.
int runMirlCli(const std::vector<std::string>& arguments);

// Prints "error: " + the error's message on `err` and returns its exit status.
int fail(const std::exception& error, std::FILE* err = stderr);

// Expands a leading tilde, makes the path absolute against the working folder
// and removes "." and ".." components; never fails.
std::filesystem::path normalizedFileURL(std::string_view path);

}  // namespace mirl::cli
