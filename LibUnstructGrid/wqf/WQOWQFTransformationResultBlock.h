#pragma once

// *TRANSFORMATIONRESULT: one 4x4 matrix (points as row vectors, the translation in row 3) for
// one *INDEXEDFACESET or *ELEMENTS block.

#include <memory>

#include "WQOLinAlgebra.h"
#include "WQOWQFBlocks.h"

class WQFTransformationResultBlock : public WQFBlock
{
public:
    WQFTransformationResultBlock(WQFParser* pParser, int iID);

    WQString GetDescription() override;
    bool ParseBlock() override;
    bool ReadBlock() override;
    bool WriteBlockContent() override;
    int GetNumItems() override { return 1; }
    void FreeData() override;
    // The matrix is stored as it is, compressed file or not.
    bool DecompressesDataSection() const override { return false; }

    // Null when there is none.
    const WQMatrix4* GetMatrix() const { return m_pMatrix.get(); }
    void SetMatrix(const WQMatrix4& matrix);
    int GetIFSBlockID() const { return m_iIFSBlockID; }
    void SetIFSBlockID(int iID) { m_iIFSBlockID = iID; }
    int GetElementBlockID() const { return m_iElementBlockID; }
    void SetElementBlockID(int iID) { m_iElementBlockID = iID; }

private:
    std::unique_ptr<WQMatrix4> m_pMatrix;
    int m_iIFSBlockID;
    int m_iElementBlockID;
};
