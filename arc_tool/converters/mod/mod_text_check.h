// Whether an edited model text can go back into its model whole. Only the meshes'
// Material_Index and Level_of_Detail_Index are written back: any other line that no longer says
// what the model holds, or that the model's listing has no place for, would be lost.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The "Error: " line for the first line of text that differs from listing (the text the model
// gives now, ListModHeader) other than in those two fields, that gives a value of more than one
// word or that gives a key or a mesh section a second time, else for the first line or section of
// listing that the text does not give, or nothing when none of these is found. Values are
// compared as numbers where both read as numbers, so "1.0" and "1.000000" are one value.
// text_path names the text in the message.
std::optional<std::string> FindLostModEdit(std::string_view text, std::string_view listing,
                                           std::string_view text_path);
