// The read-only model views over a small model the way the add-on walks it.

#include "ModelerAPI.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace ModelerAPI;

// One element (origin 10, 20, 30) with one body: a quad split into two triangles; the quad's polygon
// overrides the texture coordinate of vertex 2; vertex 4 has no coordinate at all. A second, invisible
// polygon has no material. Two materials, host attribute indices 17 and 42, the second textured.
std::shared_ptr<const Data::Model> makeModel() {
    // Filled in through a mutable pointer and handed out as const, so the views can read the
    // snapshot but not change it.
    auto model = std::make_shared<Data::Model>();

    Data::Material plain;
    // Host index and position differ on purpose: 17 sits at position 1 and 42 at position 2, so a
    // lookup that mixes them up is noticed.
    plain.attributeIndex = 17;
    plain.name = GS::UniString("Concrete");
    plain.transparency = 0.25;
    Data::Material textured;
    textured.attributeIndex = 42;
    textured.name = GS::UniString("Oak");
    Data::Texture texture;
    texture.name = GS::UniString("C:\\Maps\\Oak.jpg");
    // One 32-bit value per pixel, and as many as pixelXSize * pixelYSize, here 2 * 1.
    texture.pixels = {0xFF102030u, 0x80405060u};
    texture.pixelXSize = 2;
    texture.pixelYSize = 1;
    texture.mirroredY = true;
    textured.texture = texture;
    model->materials = {plain, textured};

    Data::MeshBody body;
    // Vertices are stored in world coordinates. Polygons refer to them counting from 1, so vertex
    // 4 is {10, 21, 31}.
    body.vertices = {{10, 20, 30}, {11, 20, 30}, {11, 21, 30}, {10, 21, 31}};
    // Runs parallel to the vertices; the empty last entry means that the body has no coordinate
    // for vertex 4.
    body.textureCoordinates = {TextureCoordinate{0, 0}, TextureCoordinate{1, 0}, TextureCoordinate{1, 1},
                               std::nullopt};
    Data::Polygon quad;
    quad.materialPosition = 2;
    // Each convex polygon lists its vertex indices and then one normal per corner. The last normal
    // differs from the others and is still of unit length, 0.36 + 0.64 = 1, so reading the wrong
    // corner shows up.
    quad.convexPolygons = {Data::ConvexPolygon{{1, 2, 3}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}},
                           Data::ConvexPolygon{{1, 3, 4}, {{0, 0, 1}, {0, 0, 1}, {0, 0.6, 0.8}}}};
    // Keyed by vertex index. The entry for 2 competes with the body's {1, 0}; the one for 4 fills
    // the body's gap.
    quad.textureCoordinates = {{2, TextureCoordinate{0.5, 0.25}}, {4, TextureCoordinate{0.75, 0.5}}};
    Data::Polygon hidden;
    hidden.invisible = true;
    body.polygons = {quad, hidden};
    Data::Polygon bare; // no coordinate on the polygon, and vertex 4 has none on the body
    bare.materialPosition = 1;
    // Joins the list as polygon 3, after the quad and the hidden one.
    body.polygons.push_back(bare);

    Data::Element element;
    element.guid = GS::Guid(std::string_view("B69AED05-3C9F-5246-8598-3C5A4013FD45"));
    element.genId = 3;
    element.typeCode = 9;
    element.baseElemId = "Chair 01";
    element.localOrigin = {10, 20, 30};
    element.bodies = {body};
    Data::Light light;
    light.type = Light::SpotLight;
    light.position = {12, 22, 33};
    light.direction = {0, 0, -1};
    // A parameter has room for a number and a text; its type says which one counts.
    light.extraParameters = {Data::Parameter{Data::Parameter::Type::Real, 2.5, {}},
                             Data::Parameter{Data::Parameter::Type::String, 0, GS::UniString("warm")}};
    element.lights = {light};
    Data::Element invalid;
    // The invalid element stays in the list and is counted, so callers must ask each element
    // before using it.
    invalid.invalid = true;
    model->elements = {element, invalid};
    return model;
}

class ModelViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pointer is passed as a temporary, so nothing in the fixture but the views keeps the
        // snapshot alive. The calls below go down level by level, each filling the view that the
        // next one starts from.
        model.Attach(makeModel());
        model.GetElement(1, &element);
        element.GetMeshBody(1, &body);
        body.GetPolygon(1, &quad);
    }

    Model model;
    Element element;
    MeshBody body;
    Polygon quad;
};

TEST_F(ModelViewsTest, WalksElementsBodiesPolygonsAndConvexPolygonsByOneBasedIndex) {
    EXPECT_EQ(model.GetElementCount(), 2);
    EXPECT_FALSE(element.IsInvalid());
    EXPECT_EQ(element.GetElemGuid().ConvertToString(), "B69AED05-3C9F-5246-8598-3C5A4013FD45");
    EXPECT_EQ(element.GetGenId(), 3u);
    EXPECT_EQ(element.GetMeshBodyCount(), 1);
    EXPECT_EQ(body.GetPolygonCount(), 3);
    EXPECT_EQ(body.GetVertexCount(), 4);
    EXPECT_EQ(quad.GetConvexPolygonCount(), 2);

    ConvexPolygon second;
    quad.GetConvexPolygon(2, &second);
    EXPECT_EQ(second.GetVertexCount(), 3);
    EXPECT_EQ(second.GetVertexIndex(1), 1);
    // Corner numbers and vertex indices are different things: corner 3 of {1, 3, 4} is vertex 4 of
    // the body.
    EXPECT_EQ(second.GetVertexIndex(3), 4);
    Vector normal;
    // Takes the corner number, 3, and not the vertex index, 4.
    second.GetNormalVectorByVertex(3, CoordinateSystem::World, &normal);
    EXPECT_DOUBLE_EQ(normal.y, 0.6);
    EXPECT_DOUBLE_EQ(normal.z, 0.8);

    GS::NonInterruptibleProcessControl control;
    BaseElemId baseId;
    element.GetBaseElemId(&baseId, control, false, false, false, false);
    EXPECT_EQ(baseId.GetText(), "Chair 01");

    Polygon hidden;
    body.GetPolygon(2, &hidden);
    EXPECT_TRUE(hidden.IsInvisible());
    Element last;
    // Fetching an invalid element works and does not throw; only its flag tells.
    model.GetElement(2, &last);
    EXPECT_TRUE(last.IsInvalid());
}

TEST_F(ModelViewsTest, IndicesOutsideOneToCountThrowHostExceptions) {
    ConvexPolygon convex;
    quad.GetConvexPolygon(1, &convex);
    Element e;
    MeshBody b;
    Polygon p;
    ConvexPolygon c;
    Vertex v;
    Vector n;
    Light l;
    // Each entry steps just outside a range: 2 elements, 1 body, 1 light, 3 polygons, 4 vertices,
    // 2 convex polygons and 3 corners. Corner 4 is refused although the body has a vertex 4.
    const std::function<void()> calls[] = {
        [&] { model.GetElement(0, &e); },
        [&] { model.GetElement(3, &e); },
        [&] { element.GetMeshBody(2, &b); },
        [&] { element.GetLight(0, &l); },
        [&] { body.GetPolygon(4, &p); },
        [&] { body.GetVertex(0, &v, CoordinateSystem::World); },
        [&] { body.GetVertex(5, &v, CoordinateSystem::World); },
        [&] { quad.GetConvexPolygon(3, &c); },
        [&] { convex.GetVertexIndex(4); },
        [&] { convex.GetNormalVectorByVertex(0, CoordinateSystem::World, &n); },
        [&] { Model().GetElement(1, &e); }, // a model without a snapshot has no elements
    };
    for (std::size_t i = 0; i < std::size(calls); ++i) {
        // The traced number is the entry's place in the table, counted from 0.
        SCOPED_TRACE(i);
        EXPECT_THROW(calls[i](), GS::GSException);
    }
}

TEST_F(ModelViewsTest, TextureCoordinatesComeFromThePolygonThenTheBodyElseThrow) {
    const struct {
        std::int32_t vertex;
        double u, v;
    } found[] = {
        {1, 0, 0},      // the body's coordinate
        {2, 0.5, 0.25}, // the polygon's own coordinate wins over the body's
        {4, 0.75, 0.5}, // only the polygon has one
    };
    for (const auto& c : found) {
        SCOPED_TRACE(c.vertex);
        TextureCoordinate uv;
        // The polygon's own list is asked first and the body's second. Vertex 2 therefore gives
        // {0.5, 0.25} and not the body's {1, 0}.
        quad.GetTextureCoordinate(c.vertex, &uv);
        EXPECT_DOUBLE_EQ(uv.u, c.u);
        EXPECT_DOUBLE_EQ(uv.v, c.v);
    }

    Polygon bare;
    body.GetPolygon(3, &bare);
    // Starts with values that no vertex has, so a write by a failing query would be seen.
    TextureCoordinate uv{9, 9};
    EXPECT_THROW(bare.GetTextureCoordinate(4, &uv), GS::GSException);
    // Vertex 7 does not exist in the body, and it fails in the same way as a vertex without a
    // coordinate.
    EXPECT_THROW(bare.GetTextureCoordinate(7, &uv), GS::GSException);
    EXPECT_DOUBLE_EQ(uv.u, 9); // untouched by the failed queries
    // With no entry on the polygon, vertex 3 takes the body's {1, 1}.
    bare.GetTextureCoordinate(3, &uv);
    EXPECT_DOUBLE_EQ(uv.u, 1);
}

TEST_F(ModelViewsTest, LocalCoordinatesAreWorldMinusTheElementOrigin) {
    Vertex world, local;
    body.GetVertex(4, &world, CoordinateSystem::World);
    // {10, 21, 31} minus the origin {10, 20, 30} gives {0, 1, 1}.
    body.GetVertex(4, &local, CoordinateSystem::ElemLocal);
    EXPECT_DOUBLE_EQ(world.x, 10);
    EXPECT_DOUBLE_EQ(world.z, 31);
    EXPECT_DOUBLE_EQ(local.x, 0);
    EXPECT_DOUBLE_EQ(local.y, 1);
    EXPECT_DOUBLE_EQ(local.z, 1);

    EXPECT_EQ(element.GetLightCount(), 1);
    Light light;
    element.GetLight(1, &light);
    EXPECT_EQ(light.GetType(), Light::SpotLight);
    // The light is shifted like a vertex: {12, 22, 33} minus the origin gives {2, 2, 3}.
    const Vertex lightLocal = light.GetPosition(CoordinateSystem::ElemLocal);
    EXPECT_DOUBLE_EQ(lightLocal.x, 2);
    EXPECT_DOUBLE_EQ(lightLocal.z, 3);
    EXPECT_DOUBLE_EQ(light.GetPosition(CoordinateSystem::World).z, 33);
    EXPECT_DOUBLE_EQ(light.GetDirection(CoordinateSystem::ElemLocal).z, -1); // directions are not shifted

    ParameterList parameters;
    light.GetExtraParameters(&parameters);
    ASSERT_EQ(parameters.GetParameterCount(), 2);
    Parameter p;
    parameters.GetParameter(2, &p);
    EXPECT_EQ(p.GetType(), Data::Parameter::Type::String);
    EXPECT_EQ(p.GetStringValue().ToUtf8(), "warm");
    // Parameters are counted from 1 too, so 3 is past the end of the two.
    EXPECT_THROW(parameters.GetParameter(3, &p), GS::GSException);
}

// An element far from the world origin, moved only or also turned: world answers are the stored values,
// local answers are measured from the element's origin along its axes; directions are turned, never
// shifted.
TEST(ElementLocalSystemTest, PointsAreMovedAndTurnedDirectionsOnlyTurned) {
    // The element's own axes, each given as a direction in the world system.
    struct Axes {
        Vector x, y, z;
    };
    const Axes unturned{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const Axes quarterAboutZ{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    const Axes quarterAboutX{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
    // A local coordinate is the dot product of an axis with the point minus the origin. For the
    // turn about z, {998, -2499, 33} minus {1000, -2500, 30} is {-2, 1, 3}; along {0, 1, 0}, {-1,
    // 0, 0} and {0, 0, 1} that makes {1, 2, 3}. Normals skip the subtraction.
    const struct {
        const char* name;
        Axes axes;
        Vertex worldPoint;  // stored, world system
        Vector worldNormal; // stored, world system
        Vertex localPoint;  // expected in the element's system
        Vector localNormal; // expected in the element's system
    } cases[] = {
        {"moved", unturned, {1001, -2498, 33}, {0.6, 0, 0.8}, {1, 2, 3}, {0.6, 0, 0.8}},
        {"quarterTurnAboutZ", quarterAboutZ, {998, -2499, 33}, {0, 1, 0}, {1, 2, 3}, {1, 0, 0}},
        {"quarterTurnAboutX", quarterAboutX, {1001, -2503, 32}, {0, 0, 1}, {1, 2, 3}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto data = std::make_shared<Data::Model>();
        Data::Element placed;
        placed.localOrigin = {1000, -2500, 30};
        placed.localXAxis = c.axes.x;
        placed.localYAxis = c.axes.y;
        placed.localZAxis = c.axes.z;
        Data::MeshBody body;
        // Vertex 1 is the one under test; the other two only complete the triangle.
        body.vertices = {c.worldPoint, {1000, -2500, 30}, {1000, -2500, 31}};
        Data::Polygon polygon;
        polygon.convexPolygons = {
            Data::ConvexPolygon{{1, 2, 3}, {c.worldNormal, c.worldNormal, c.worldNormal}}};
        body.polygons = {polygon};
        placed.bodies = {body};
        Data::Light light;
        // The light reuses the point and the normal, so one pair of expected values covers the
        // mesh and the light alike.
        light.position = c.worldPoint;
        light.direction = c.worldNormal;
        light.upVector = c.worldNormal;
        placed.lights = {light};
        data->elements = {placed};
        Model model;
        model.Attach(data);

        Element element;
        model.GetElement(1, &element);
        MeshBody meshBody;
        element.GetMeshBody(1, &meshBody);
        Polygon p;
        meshBody.GetPolygon(1, &p);
        ConvexPolygon convex;
        p.GetConvexPolygon(1, &convex);
        Light l;
        element.GetLight(1, &l);

        Vertex point;
        Vector normal;
        meshBody.GetVertex(1, &point, CoordinateSystem::World);
        convex.GetNormalVectorByVertex(1, CoordinateSystem::World, &normal);
        // The list mixes points and directions, which compiles only because Vertex and Vector are
        // the same type. World answers must equal the stored values, whatever the axes are.
        for (const auto& [got, want] : {std::pair{point, c.worldPoint}, std::pair{normal, c.worldNormal},
                                        std::pair{l.GetPosition(CoordinateSystem::World), c.worldPoint},
                                        std::pair{l.GetDirection(CoordinateSystem::World), c.worldNormal},
                                        std::pair{l.GetUpVector(CoordinateSystem::World), c.worldNormal}}) {
            EXPECT_DOUBLE_EQ(got.x, want.x);
            EXPECT_DOUBLE_EQ(got.y, want.y);
            EXPECT_DOUBLE_EQ(got.z, want.z);
        }

        // The same views are asked again in the other system, so the choice of system belongs to
        // the call and not to the view.
        meshBody.GetVertex(1, &point, CoordinateSystem::ElemLocal);
        convex.GetNormalVectorByVertex(1, CoordinateSystem::ElemLocal, &normal);
        for (const auto& [got, want] :
             {std::pair{point, c.localPoint}, std::pair{normal, c.localNormal},
              std::pair{l.GetPosition(CoordinateSystem::ElemLocal), c.localPoint},
              std::pair{l.GetDirection(CoordinateSystem::ElemLocal), c.localNormal},
              std::pair{l.GetUpVector(CoordinateSystem::ElemLocal), c.localNormal}}) {
            EXPECT_DOUBLE_EQ(got.x, want.x);
            EXPECT_DOUBLE_EQ(got.y, want.y);
            EXPECT_DOUBLE_EQ(got.z, want.z);
        }
    }
}

TEST_F(ModelViewsTest, MaterialsResolveByPositionOrByAttributeIndex) {
    EXPECT_EQ(model.GetMaterialCount(), 2);
    // With -2 as the last argument the 2 before it is read as a position; with 0, as in byIndex
    // below, the middle number is the host's index.
    AttributeIndex byPosition(2, 2, -2);
    Material material;
    model.GetMaterial(byPosition, &material);
    EXPECT_EQ(material.GetName().ToUtf8(), "Oak");
    // After the lookup the host index of the material at position 2 can be read from the same
    // object.
    EXPECT_EQ(byPosition.GetIndex(), 42);

    AttributeIndex byIndex(2, 17, 0);
    model.GetMaterial(byIndex, &material);
    EXPECT_EQ(material.GetName().ToUtf8(), "Concrete");
    EXPECT_DOUBLE_EQ(material.GetTransparency(), 0.25);
    EXPECT_FALSE(material.HasTexture());
    Texture none;
    // Asking for an absent texture throws, so callers check HasTexture first.
    EXPECT_THROW(material.GetTexture(&none), GS::GSException);

    // Three ways to miss: position 3 of two materials, a different first argument with a position
    // that exists, and a host index that no material has.
    AttributeIndex pastEnd(2, 3, -2), pen(1, 1, -2), unknown(2, 99, 0);
    EXPECT_THROW(model.GetMaterial(pastEnd, &material), GS::GSException);
    EXPECT_THROW(model.GetMaterial(pen, &material), GS::GSException);
    EXPECT_THROW(model.GetMaterial(unknown, &material), GS::GSException);
}

TEST_F(ModelViewsTest, PolygonsNameTheirMaterialByPosition) {
    Material material;
    quad.GetMaterial(&material);
    EXPECT_EQ(material.GetName().ToUtf8(), "Oak");
    AttributeIndex index;
    quad.GetMaterialIndex(&index);
    // The polygon stores only the position; the index handed out also carries the host's number,
    // 42.
    EXPECT_EQ(index.GetPosition(), 2);
    EXPECT_EQ(index.GetIndex(), 42);

    ASSERT_TRUE(material.HasTexture());
    Texture texture;
    material.GetTexture(&texture);
    // 2 x 1 pixels. GetPixelMap is given no length, so the caller must size its buffer from this
    // value.
    EXPECT_EQ(texture.GetPixelMapSize(), 2);
    std::uint32_t pixels[2] = {};
    texture.GetPixelMap(pixels);
    // The second pixel arrives bit for bit, its high byte 0x80 included.
    EXPECT_EQ(pixels[1], 0x80405060u);
    EXPECT_TRUE(texture.IsMirroredInY());
    EXPECT_FALSE(texture.IsMirroredInX());

    Polygon hidden; // no material: the host's empty material
    body.GetPolygon(2, &hidden);
    // The variable still holds Oak from above, so the empty name shows that the call replaced it
    // and did not just leave it alone.
    hidden.GetMaterial(&material);
    EXPECT_TRUE(material.GetName().IsEmpty());
}

// The empty text hashes no byte and so gives the starting value 0x811C9DC5. FNV-1a mixes each byte
// in by exclusive or before it multiplies; the other order, plain FNV-1, would give different
// values for "a" and "foobar".
TEST(BaseElemIdTest, HashIsThirtyTwoBitFnv1a) {
    const struct {
        const char* text;
        std::uint32_t hash;
    } cases[] = {{"", 0x811C9DC5u}, {"a", 0xE40C292Cu}, {"foobar", 0xBF9CF968u}};
    for (const auto& c : cases) {
        BaseElemId id;
        id.Set(c.text);
        EXPECT_EQ(id.GenerateHashValue(), c.hash) << c.text;
    }
}

} // namespace
