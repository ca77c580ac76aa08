#pragma once
// Binds a mesh to bones of a skeleton and builds the matrix palette the
// skinning programs read: three rows per bone of bone world matrix x inverse
// bind pose, in the order of the part's bone names (the vertices' blend
// indices).

#include "kite/base/Ref.h"
#include "kite/base/Vector.h"
#include "kite/math/Mat4.h"
#include "kite/math/Vec4.h"

#include <string>
#include <vector>

namespace kite {

class Bone3D;
class Skeleton3D;

class MeshSkin : public Ref
{
public:
    // Bones the built-in skinning programs hold (u_matrixPalette).
    static constexpr int SKINNING_JOINT_COUNT = 60;

    // A name the skeleton lacks gets a bone of its own held at its bind
    // pose (logged), so palette slots stay in step with the blend indices.
    // Null without a skeleton or when the lists differ in length.
    static MeshSkin* create(Skeleton3D* skeleton, const std::vector<std::string>& boneNames,
                            const std::vector<Mat4>& invBindPose);

    long getBoneCount() const { return _skinBones.size(); }
    Bone3D* getBoneByIndex(unsigned int index) const;
    // The inverse bind pose of the bone, or the identity when it is not in the skin.
    const Mat4& getInvBindPose(const Bone3D* bone) const;

    // Palette rows of the current bone pose (allocated on first use).
    Vec4* getMatrixPalette();
    int getMatrixPaletteSize() const { return static_cast<int>(_skinBones.size()) * 3; }

    Bone3D* getRootBone() const;
    void removeAllBones();

protected:
    MeshSkin() = default;
    ~MeshSkin() override;

    Vector<Bone3D*> _skinBones;
    std::vector<Mat4> _invBindPoses;
    Skeleton3D* _skeleton = nullptr;
    std::vector<Vec4> _matrixPalette;
};

} // namespace kite
