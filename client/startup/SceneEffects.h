#pragma once
// The effect objects of the demo's game scene: a three-part fish with an extra material and a
// laser, an outlined shell drawn by the stage camera and, in magenta, by the main camera, a heat
// haze over the grabbed picture, and a staged picture-in-picture tree that the scripts start, shown
// on a screen in the main scene once it runs, and a small fish swimming an ellipse with a smooth
// trail.
void buildSceneEffects();
