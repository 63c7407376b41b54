# UnicodeData.txt -> the simple upper-case mapping of the UTF-16 code units
# (as Windows folds names: one unit at a time), sorted pairs for a binary search.
BEGIN { FS = ";"; print "// Generated from UnicodeData.txt by UpperTable.awk; do not edit."; print "static const unsigned short kUpper[][2] = {" }
$13 != "" && length($1) <= 4 && length($13) <= 4 { printf "{0x%s,0x%s},\n", $1, $13; n++ }
END { print "};" }
