#pragma once

// *DIRECTIONS: a plain list of direction vectors.

#include "WQOVectorArray.h"
#include "WQOWQFBlocks.h"

class WQFDirections : public WQFBlock
{
public:
    WQFDirections(WQFParser* pParser, int iID);

    bool ParseBlock() override;
    bool ReadBlock() override;
    bool WriteBlockContent() override;
    int GetNumItems() override { return m_iNumDirections; }
    void FreeData() override { m_bRead = false; }

    // Room for iNum directions, all unset; earlier directions are dropped.
    void SetNumDirections(int iNum);
    void SetDirection(int iDirIndex, const WQVector& vDirection);
    int GetNumDirections() const { return m_aDirections.GetNumItems(); }
    const WQVectorArray& GetDirections() const { return m_aDirections; }

private:
    int m_iNumDirections;
    WQVectorArray m_aDirections;
};
