#pragma once

// The numbers the split settings keep for their choices. "./textsplit.cfg"
// stores them as they are, so the values never change; any other number in a
// loaded file selects nothing, and the job refuses it.

// XCfgTextSplit::SplitWay: how the input is cut into parts.
enum SplitWayChoice : int {
    SplitByPartNum = 1,         // into a number of parts
    SplitByPartSize = 2,        // into parts of a size
    SplitByPartLine = 3,        // into parts of a number of lines
    SplitBySeparateString = 4,  // at every occurrence of a fixed string
    SplitBySeparateRegex = 5,   // at every match of a regular expression
};

constexpr bool isSplitWay(int value)
{
    return value >= SplitByPartNum && value <= SplitBySeparateRegex;
}

// XCfgTextSplit::SeparateStringPlace: where a separator (ways 4 and 5) goes.
enum SeparatorPlace : int {
    SeparatorInUpperPart = 0, // ends the part before the cut
    SeparatorInLowerPart = 1, // starts the part after the cut
    SeparatorDropped = 2,     // in no part
};

constexpr bool isSeparatorPlace(int value)
{
    return value >= SeparatorInUpperPart && value <= SeparatorDropped;
}
