// The 3D scene's models and pictures of qarndemo (scene3d_assets.cpp).
#ifndef QARN_TOOLS_QARNDEMO_ASSETS_H
#define QARN_TOOLS_QARNDEMO_ASSETS_H

#include "asset_kit.h"
#include "model_3ds.h"

namespace qarndemo {

assetkit::Mesh ShipModel();
assetkit::Mesh CrateModel();
assetkit::Canvas CrateTexture();
assetkit::Canvas Banner();
assetkit::Canvas PlasmaBall();

} // namespace qarndemo

#endif
