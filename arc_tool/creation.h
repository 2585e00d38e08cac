// "-c": packs a folder into an archive named like the folder with ".arc" appended.
#pragma once

// The creation road (reads the tool settings).
void CreateArc();
