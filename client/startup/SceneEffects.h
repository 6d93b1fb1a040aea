#pragma once
// The effect objects of the demo's game scene: a three-part fish with an extra material and a
// laser, an outlined shell drawn by the stage camera, a heat haze over the grabbed picture, and a
// staged picture-in-picture tree that the scripts start.
void buildSceneEffects();
