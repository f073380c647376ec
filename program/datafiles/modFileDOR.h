// modFileDOR: a file of the older portable monitor ДОРВИ-8 (extension dor)
// read as the record in memory (never written). User-interface thread.
#pragma once

// Loads the file named by PathFileData as the record in memory, replacing
// the measurement object, the channel table, the remarks, the probe
// frequencies of channels 1..7, the samples and the timing. The file is
// checked whole first: a refused file (message shown) leaves everything in
// memory as it was. False: refused.
bool ImportFileDor();
