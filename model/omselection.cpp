/*
 * Compares folder contents list by list; sub-folders compare their own items in turn, so equality
 * descends the tree and order matters.
 */
#include "model/omselection.h"

bool OmSelectionItems::operator==(const OmSelectionItems &other) const
{
    return cameras == other.cameras && groups == other.groups && devices == other.devices
        && maps == other.maps && screens == other.screens && folders == other.folders;
}

bool OmSelectionFolder::operator==(const OmSelectionFolder &other) const
{
    return weight == other.weight && name == other.name && items == other.items;
}
